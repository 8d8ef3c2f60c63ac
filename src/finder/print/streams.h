// Where zdfind's lines go: verses to standard output, messages and the count line to standard
// error. Output goes through stdio; every write is checked once, at the end, by Finish.
#pragma once

#include <string>

namespace zd::finder {

// One line of standard output.
void Out(const std::string& line);
// "zdfind: MESSAGE" on standard error, behind the lines written so far.
void Complain(const std::string& message);
// The count line, on standard error so that standard output holds only verse lines.
void CountToError(const std::string& line);
// `status`, or the error status when standard output could not be written (which it says).
int Finish(int status);

}  // namespace zd::finder

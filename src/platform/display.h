// Showing the screen model on the host: drawn live on a terminal, throttled; otherwise printed
// once at exit (rows 1 to the last non-blank one, or the lines a program kept whole:
// console::KeepLines), and written whole to ZANDORE_SCREEN if set.
#pragma once

#include <string>

namespace zd::platform {

// Shows the screen at this point: on a terminal draws it now unless drawn within the last
// ~50 ms (or `force`); elsewhere does nothing (the final screen is printed at exit).
void ShowScreen(bool force = false);

// Columns of the terminal on standard output, or 0 when standard output is not a terminal (a
// pipe, a file) or the terminal does not tell its size. For tools that print plain lines to fit.
int TerminalColumns();
// True when standard output is a terminal (whatever TERM says): for tools that colour on one.
bool StandardOutputIsTerminal();

namespace display {

// Decides whether the screen is drawn live (standard output is a terminal that takes escape
// sequences) and, if so, clears the terminal and draws on every change of the model.
void Start();
bool Live();
// Shows the screen before a key wait: drawn on a terminal, printed elsewhere.
void ShowForKey();
// The final screen of every exit path: drawn and left in place with the prompt below it on a
// terminal, printed elsewhere; then the ZANDORE_SCREEN file.
void ShowFinal();
// Writes all of `text` to the descriptor, retrying interrupted writes; 0, or the errno of the
// write that failed.
int WriteAll(int fd, const std::string& text);
// The first screen output that failed (standard output, or the ZANDORE_SCREEN file), as one
// line without its end ("Cannot write to standard output: No space left on device"); empty
// when every write went through.
const std::string& OutputFailure();

}  // namespace display
}  // namespace zd::platform

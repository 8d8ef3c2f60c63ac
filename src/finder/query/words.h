// Words as the user types them, turned into the words the build records: lower case, at most
// 16 letters, a trailing 's dropped (the word rules of booktext/words.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zd::finder {

// One word (or WORD* prefix) of the command line, in the form the build records words.
struct Query {
    std::string typed;  // the argument as given
    std::string word;   // lower case, at most 16 characters, a trailing 's removed
    bool prefix = false;
};

// The word the build records for `text` under the word rules of booktext/words.h, leading
// blanks skipped; `rest` receives what follows the byte that ends the word.
std::string RecordedWord(std::string_view text, std::string_view* rest = nullptr);

// The words of `text` in order, each as the build records it; a run without letters gives none.
std::vector<std::string> RecordedWords(std::string_view text);

// Turns one argument into a Query; a trailing '*' makes it a prefix. False with `problem` set
// when the argument holds no letters to look up, or more than one word.
bool ParseQuery(std::string_view argument, Query& query, std::string& problem);

}  // namespace zd::finder

// The searcher's side of phrases: the candidate verses checked against the book texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "finder/query/books.h"
#include "finder/search/phrase_scan.h"
#include "finder/verse.h"

namespace zd::finder {

// A book text that could not be read: its DOS name and the DOS error.
struct FileProblem {
    std::string path;
    int error = 0;
};

// Checks the candidate verses (all verses of `books` when `all`) against the book texts and
// keeps those whose words, read with the scanner's rules, hold `words` next to each other.
// False when a book text could not be read (named in `unreadable`). Reading all verses, a book text
// that does not exist is passed over: a concordance is often built of some books only.
bool CheckPhrase(const std::vector<std::string>& words, const std::vector<Verse>& candidates,
                 bool all, const BookSet& books, std::vector<Verse>& found,
                 std::vector<FileProblem>& unreadable);

}  // namespace zd::finder

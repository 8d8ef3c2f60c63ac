// The concordance of Strong's numbers beside the folder's own: zdimport writes it into the data
// folder's STRONGS/ where the text tags its words with numbers, zdbuild builds it there. A query
// of numbers (H7225, G26) is answered from its master; the words that carry a number are read
// from STRONGS/MARKS/, book by book, for the texts zdfind prints.
#pragma once

#include <string>
#include <vector>

#include "finder/query/books.h"
#include "finder/query/terms.h"
#include "finder/search/texts.h"
#include "strongs/marks.h"

namespace zd::finder {

// The folder of the numbers of the folder being read (Settings), and its files.
std::string NumbersFolder();
std::string NumbersMaster();
std::string MarksPath(int book);

bool HasNumbers(const std::vector<Term>& terms, const std::vector<Term>& not_terms);
// The numbers the terms ask for (not those of --not), in the order given.
std::vector<strongs::Number> NumbersAsked(const std::vector<Term>& terms);

// Fills the verses of every number term (terms and not_terms) with one pass over the master of
// numbers, the verses kept to `books`. False, said through `complain`, when the folder has no
// concordance of numbers or its master is damaged.
bool AnswerNumbers(std::vector<Term>& terms, std::vector<Term>& not_terms, const BookSet& books,
                   const Complaint& complain);

// The words that carry the numbers asked in the verses found, read from STRONGS/MARKS/ once,
// book by book, for the printers' hits (HitTest::carried). A book without marks (an older
// import) gives none.
class CarryingWords {
  public:
    CarryingWords(std::vector<strongs::Number> numbers, const std::vector<Verse>& verses);
    // The words of `verse` (1 for its first) that carry a number asked, in text order.
    std::vector<int> Of(const Verse& verse) const;

  private:
    std::vector<Verse> verses_;            // in book order, as found
    std::vector<std::vector<int>> words_;  // of each verse
};

// --strongs-of: the numbers the English word `word` (as the build records it) carries in
// `verses` (the verses that hold it), each with the number of verses it carries it in. The
// texts come from `texts`, the marks from STRONGS/MARKS/.
struct NumberCount {
    strongs::Number number;
    std::size_t verses = 0;
};
std::vector<NumberCount> NumbersOfWord(const std::string& word, const std::vector<Verse>& verses,
                                       VerseTexts& texts);

}  // namespace zd::finder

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

// `text` with the words that carry one of `numbers` in brackets ("In the [beginning] God"), by
// the marks of the verse; a run of marked words in one pair.
std::string MarkWords(const std::string& text, const std::vector<strongs::Mark>& marks,
                      const std::vector<strongs::Number>& numbers);

// The texts of `inner` with the words that carry `numbers` marked. A book without marks (an
// older import) is printed unmarked.
class MarkedTexts final : public VerseTexts {
  public:
    MarkedTexts(VerseTexts& inner, std::vector<strongs::Number> numbers)
        : inner_(inner), numbers_(std::move(numbers)) {}
    bool ForEach(const std::vector<Verse>& verses, const Emit& emit) override;

  private:
    VerseTexts& inner_;
    std::vector<strongs::Number> numbers_;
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

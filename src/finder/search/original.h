// The verses as the Bible text gave them: ORIGINAL.TXT, which zdimport writes beside the book
// texts for the verses its folding changed (accents, quotes, other scripts; zandore-original(5)).
// What the printers show for a verse: its original text where the file has it and the book text
// still reads as at the import, else the book text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "booktext/original_text.h"
#include "finder/search/texts.h"
#include "finder/verse.h"

namespace zd::finder {

// The original texts of the data folder being read (opened from its DIR= when made).
class OriginalTexts {
  public:
    OriginalTexts();
    // The text to show for `verse`, whose book text reads `book_text`: the original, on one
    // line, or `book_text` itself. The view holds until the next call.
    std::string_view Of(const Verse& verse, std::string_view book_text);

  private:
    booktext::OriginalText file_;
    std::string line_;
};

// Texts for the printers: those of `inner`, each replaced by its original where there is one.
class ShownTexts final : public VerseTexts {
  public:
    ShownTexts(VerseTexts& inner, OriginalTexts& originals)
        : inner_(inner), originals_(originals) {}
    bool ForEach(const std::vector<Verse>& verses, const Emit& emit) override;
    bool ForEachInContext(const std::vector<Verse>& verses, std::size_t before, std::size_t after,
                          bool& printed, const ContextEmit& emit) override;

  private:
    VerseTexts& inner_;
    OriginalTexts& originals_;
};

}  // namespace zd::finder

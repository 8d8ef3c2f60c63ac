// The Strong's numbers a reader meets in a verse's markup (OSIS <w lemma="strong:H7225">, USFM
// \w word|strong="H7225"\w*): each tagged stretch of the verse text as read, and in the end the
// words of the verse it covers, counted as the book text will hold them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "strongs/marks.h"

namespace zd::importer {

class StrongsTagger {
  public:
    void Clear() {
        open_.clear();
        spans_.clear();
    }
    // A tagged element opens at byte `at` of the text, at nesting `depth`, with the numbers of
    // `attribute` (ParseNumberList); more may follow with AddNumbers.
    void Open(int depth, std::string_view attribute, std::size_t at);
    void AddNumbers(std::string_view attribute);
    // The element open at `depth`, if any, ends at byte `at`.
    void Close(int depth, std::size_t at);
    bool empty() const { return spans_.empty() && open_.empty(); }

    // The marks over `raw`, the text the offsets index (before its blanks are collapsed and it
    // is brought to the book text's bytes); an element left open ends with the text.
    std::vector<strongs::Mark> Marks(std::string_view raw) const;
    // The marks over `raw` into `out`, and the tagger cleared for the next verse.
    void Take(std::string_view raw, std::vector<strongs::Mark>& out) {
        out.clear();
        if (!empty()) out = Marks(raw);
        Clear();
    }

  private:
    struct Span {
        int depth = 0;
        std::size_t begin = 0, end = 0;
        std::vector<strongs::Number> numbers;
    };
    std::vector<Span> open_;
    std::vector<Span> spans_;
};

// The marks of markup that is not well formed (a SWORD entry the OSIS reader refused, which the
// library's plain-text filter reads instead): tags taken as they stand, without judgement, the
// text of <note> left out, every <w lemma="strong:..."> up to its </w>.
std::vector<strongs::Mark> LenientMarks(std::string_view markup);

}  // namespace zd::importer

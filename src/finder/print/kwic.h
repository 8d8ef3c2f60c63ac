// Keyword in context: one line a verse, the reference at the left, the hit in one column for
// every line, the text around it cut at word boundaries, as a printed concordance and ptx show it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "finder/match/hits.h"
#include "finder/print/color.h"

namespace zd::finder {

// The columns `text` takes on a terminal: one per UTF-8 character, none for combining marks
// (accents, Hebrew points) and zero-width characters. Invalid bytes take one each.
std::size_t Columns(std::string_view text);

struct KwicLayout {
    std::size_t label_width = 0;  // the widest reference, in columns
    std::size_t before = 0;       // columns for the text left of the hit
    std::size_t after = 0;        // columns for the hit and the text behind it
    // The column (from 0) where every hit starts: behind the label, a blank and `before`.
    std::size_t HitColumn() const { return label_width + 1 + before; }
};

// Splits `width` columns: the reference, a blank, then the text with the hit a little left of
// the middle of what is left. A width too small for any text still gives a few columns.
KwicLayout MakeKwicLayout(std::size_t width, std::size_t label_width);

// The part of `text` shown around `hit`: from a word's start, as much as `before` columns
// take in front of the hit, up to a word's end, as much as `after` columns take from the hit
// on. No word is cut: the hit is shown whole even when it is longer than the room.
Span KwicCut(std::string_view text, Span hit, const KwicLayout& layout);

// One line: the reference (painted as a reference) padded to the label's width, a blank,
// blanks that bring the hit to its column, and the cut text with every hit inside it painted.
std::string KwicLine(std::string_view label, std::string_view text, const std::vector<Span>& hits,
                     std::size_t first_hit, const KwicLayout& layout, const Colors& colors);
// The same, appended to `line`.
void AppendKwicLine(std::string& line, std::string_view label, std::string_view text,
                    const std::vector<Span>& hits, std::size_t first_hit, const KwicLayout& layout,
                    const Colors& colors);

// A context verse in a keyword list: its reference and "-" (grep's mark of a context line),
// and its text from the start of the text column, cut at a word's end to the line's width.
// With context verses the caller makes the label one column wider, for the mark.
std::string KwicContextLine(std::string_view label, std::string_view text, const KwicLayout& layout,
                            const Colors& colors);

// `text` with `hits` painted (the rest painted as `rest`, when not empty), hits clipped to
// [from, to).
void AppendMarked(std::string& out, std::string_view text, const std::vector<Span>& hits,
                  std::size_t from, std::size_t to, const Colors& colors, std::string_view rest);

}  // namespace zd::finder

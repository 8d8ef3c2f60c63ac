/*
 * Turns tagged stretches of a verse into marks that give the first and last word each number
 * covers. Open and Close pair elements on a stack by depth and move finished stretches to a list;
 * Marks then counts words up to every stretch edge in one pass and maps byte offsets to word
 * positions. LenientMarks drives the same steps over markup it scans itself. The offsets must
 * index the very text later handed to Marks.
 */
#include "importer/strongs_tagger.h"

#include <algorithm>
#include <cstdint>

#include "booktext/words.h"
#include "importer/ascii_text.h"

namespace zd::importer {

void StrongsTagger::Open(int depth, std::string_view attribute, std::size_t at) {
    Span& s = open_.emplace_back();
    s.depth = depth;
    s.begin = at;
    s.numbers = strongs::ParseNumberList(attribute);
}

// Numbers join the innermost open element, and one it already has is skipped, so a repeat gives no
// second mark. With nothing open the call does nothing.
void StrongsTagger::AddNumbers(std::string_view attribute) {
    if (open_.empty()) return;
    for (const strongs::Number& n : strongs::ParseNumberList(attribute)) {
        std::vector<strongs::Number>& numbers = open_.back().numbers;
        if (std::find(numbers.begin(), numbers.end(), n) == numbers.end()) numbers.push_back(n);
    }
}

// Only the innermost element can close; a depth that does not match leaves the stack as it is. A
// stretch without numbers or of no length is dropped, since it could mark no word.
void StrongsTagger::Close(int depth, std::size_t at) {
    if (open_.empty() || open_.back().depth != depth) return;
    Span s = std::move(open_.back());
    open_.pop_back();
    s.end = at;
    if (!s.numbers.empty() && s.end > s.begin) spans_.push_back(std::move(s));
}

std::vector<strongs::Mark> StrongsTagger::Marks(std::string_view raw) const {
    // The spans in the order they begin (the elements left open end with the text), pointed to
    // rather than copied with their numbers.
    std::vector<Span> ended;
    // Reserved for the most it can hold: spans points into it, and a reallocation would leave
    // those pointers dangling.
    ended.reserve(open_.size());
    std::vector<const Span*> spans;
    spans.reserve(spans_.size() + open_.size());
    for (const Span& s : spans_) spans.push_back(&s);
    for (const Span& s : open_) {
        if (!s.numbers.empty() && raw.size() > s.begin) {
            ended.push_back(s);
            ended.back().end = raw.size();
            spans.push_back(&ended.back());
        }
    }
    std::vector<strongs::Mark> marks;
    if (spans.empty()) return marks;
    // Finished spans stand in closing order, an inner element before its outer one; the stable
    // sort keeps that where both begin at one byte.
    std::stable_sort(spans.begin(), spans.end(),
                     [](const Span* a, const Span* b) { return a->begin < b->begin; });

    // The words begun before each offset, and whether a word runs through it, counted over the
    // text in the book text's bytes: the text is converted piece by piece, offset to offset.
    std::vector<std::size_t> offsets;
    offsets.reserve(2 * spans.size());
    for (const Span* s : spans) {
        offsets.push_back(std::min(s->begin, raw.size()));
        offsets.push_back(std::min(s->end, raw.size()));
    }
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    struct At {
        int words = 0;
        bool in_word = false;
    };
    std::vector<At> at(offsets.size());
    strongs::WordCounter counter;
    std::string piece;
    TextChanges ignored;
    std::size_t from = 0;
    // The counter carries its state from piece to piece, so the text is converted once however
    // many spans overlap.
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        piece.clear();
        AppendScannerText(raw.substr(from, offsets[i] - from), piece, ignored);
        counter.Add(piece);
        from = offsets[i];
        at[i] = {counter.count(), counter.in_counted_word()};
    }
    auto find = [&](std::size_t offset) {
        offset = std::min(offset, raw.size());
        return at[static_cast<std::size_t>(
            std::lower_bound(offsets.begin(), offsets.end(), offset) - offsets.begin())];
    };
    for (const Span* s : spans) {
        At begin = find(s->begin);
        At end = find(s->end);
        // A stretch that starts inside a counted word (<w>love</w>th) shares that word.
        bool continues = begin.in_word && s->begin < raw.size() &&
                         !booktext::EndsWord(static_cast<std::uint8_t>(raw[s->begin]));
        // In "In the beginning", a stretch from byte 7 to 16 has two words before it and three at
        // its end, so first and last are both 3. A stretch of blanks begins no word: last stays
        // below first and no mark is made.
        int first = continues ? begin.words : begin.words + 1;
        int last = end.words;
        if (last < first) continue;
        for (const strongs::Number& n : s->numbers) marks.push_back({first, last, n});
    }
    return marks;
}

std::vector<strongs::Mark> LenientMarks(std::string_view markup) {
    StrongsTagger tagger;
    std::string text;
    int depth = 0, in_note = 0;
    std::size_t i = 0;
    while (i < markup.size()) {
        if (markup[i] != '<') {
            std::size_t next = std::min(markup.find('<', i), markup.size());
            if (in_note == 0) text.append(markup, i, next - i);
            i = next;
            continue;
        }
        std::size_t end = markup.find('>', i);
        // An unfinished tag ends the scan; elements still open then run to the end of the text
        // gathered so far.
        if (end == std::string_view::npos) break;
        std::string_view tag = markup.substr(i + 1, end - i - 1);
        i = end + 1;
        bool closing = tag.starts_with('/');
        bool empty = tag.ends_with('/');
        if (closing) tag.remove_prefix(1);
        std::string_view name = tag.substr(0, tag.find_first_of(" \t\n/"));
        if (name == "note") {
            if (closing) {
                in_note = std::max(0, in_note - 1);
            } else if (!empty) {
                ++in_note;
            }
            // The blank keeps the words on either side of a note apart.
            text.push_back(' ');
        } else if (name == "w" && !empty) {
            if (closing) {
                // Close comes before the depth drops, because Open was given the depth after it
                // rose.
                tagger.Close(depth, text.size());
                depth = std::max(0, depth - 1);
            } else {
                ++depth;
                std::string_view lemma;
                if (std::size_t at = tag.find("lemma=\""); at != std::string_view::npos) {
                    lemma = tag.substr(at + 7);
                    lemma = lemma.substr(0, lemma.find('"'));
                }
                tagger.Open(depth, lemma, text.size());
            }
        } else if (name != "divineName" && name != "transChange" && name != "hi" && name != "q") {
            text.push_back(' ');  // a block's edge; inline elements join their words
        }
    }
    return tagger.Marks(text);
}

}  // namespace zd::importer

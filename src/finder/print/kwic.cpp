#include "finder/print/kwic.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zd::finder {

namespace {

bool IsBlank(char c) { return c == ' '; }
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The start of the character before `i`.
std::size_t Back(std::string_view text, std::size_t i) {
    do --i;
    while (i > 0 && IsContinuation(text[i]));
    return i;
}

// The start of the character behind the one at `i`.
std::size_t Forward(std::string_view text, std::size_t i) {
    do ++i;
    while (i < text.size() && IsContinuation(text[i]));
    return i;
}

std::size_t CharColumns(std::string_view text, std::size_t from, std::size_t to) {
    // ASCII, nearly every byte of a Bible in English, takes one column without decoding.
    if (to == from + 1 && static_cast<unsigned char>(text[from]) < 0x80) return 1;
    return Columns(text.substr(from, to - from));
}

void Pad(std::string& out, std::size_t columns) { out.append(columns, ' '); }

}  // namespace

KwicLayout MakeKwicLayout(std::size_t width, std::size_t label_width) {
    KwicLayout layout;
    layout.label_width = label_width;
    std::size_t used = label_width + 1;
    std::size_t text = width > used + 20 ? width - used : 20;
    layout.before = (text - 4) / 2;
    layout.after = text - layout.before;
    return layout;
}

namespace {

// KwicCut for a text of ASCII alone, where a byte is a column: found by arithmetic and one
// search each way instead of a walk through the characters.
Span AsciiCut(std::string_view text, Span hit, const KwicLayout& layout) {
    Span cut{hit.begin, hit.end};
    // Left: the first word start at or after the furthest byte that fits.
    std::size_t from = hit.begin > layout.before ? hit.begin - layout.before : 0;
    if (from > 0 && !IsBlank(text[from - 1])) {
        std::size_t blank = text.find(' ', from);
        from = blank == std::string_view::npos || blank >= hit.begin ? hit.begin : blank + 1;
    }
    while (from < hit.begin && IsBlank(text[from])) ++from;
    cut.begin = from;
    // Right: the last word end at or before the furthest byte that fits.
    std::size_t limit = hit.begin + layout.after;
    if (limit >= text.size()) {
        limit = text.size();
    } else if (!IsBlank(text[limit])) {
        std::size_t blank = text.rfind(' ', limit);
        limit = blank == std::string_view::npos || blank < hit.end ? hit.end : blank;
    }
    while (limit > hit.end && IsBlank(text[limit - 1])) --limit;
    cut.end = std::max(limit, std::min(hit.end, text.size()));
    return cut;
}

bool AllAscii(std::string_view text) {
    unsigned char any = 0;
    for (char c : text) any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

}  // namespace

Span KwicCut(std::string_view text, Span hit, const KwicLayout& layout) {
    if (AllAscii(text)) return AsciiCut(text, hit, layout);
    Span cut{hit.begin, hit.end};
    // Left: back from the hit, the furthest word start that still fits.
    std::size_t columns = 0;
    for (std::size_t i = hit.begin; i > 0;) {
        std::size_t previous = Back(text, i);
        columns += CharColumns(text, previous, i);
        if (columns > layout.before) break;
        i = previous;
        if (!IsBlank(text[i]) && (i == 0 || IsBlank(text[i - 1]))) cut.begin = i;
    }
    // Right: on from the hit, the furthest word end that still fits.
    columns = 0;
    for (std::size_t i = hit.begin; i < text.size();) {
        std::size_t next = Forward(text, i);
        columns += CharColumns(text, i, next);
        if (columns > layout.after) break;
        if (next >= hit.end && !IsBlank(text[i]) && (next == text.size() || IsBlank(text[next])))
            cut.end = next;
        i = next;
    }
    return cut;
}

void AppendMarked(std::string& out, std::string_view text, const std::vector<Span>& hits,
                  std::size_t from, std::size_t to, const Colors& colors, std::string_view rest) {
    std::size_t at = from;
    for (const Span& hit : hits) {
        std::size_t begin = std::max(hit.begin, from), end = std::min(hit.end, to);
        if (begin >= end) continue;
        colors.Append(out, rest, text.substr(at, begin - at));
        colors.Append(out, colors.match, text.substr(begin, end - begin));
        at = end;
    }
    if (at < to) colors.Append(out, rest, text.substr(at, to - at));
}

std::string KwicLine(std::string_view label, std::string_view text, const std::vector<Span>& hits,
                     std::size_t first_hit, const KwicLayout& layout, const Colors& colors) {
    std::string line;
    line.reserve(layout.HitColumn() + layout.after + 32);
    AppendKwicLine(line, label, text, hits, first_hit, layout, colors);
    return line;
}

void AppendKwicLine(std::string& line, std::string_view label, std::string_view text,
                    const std::vector<Span>& hits, std::size_t first_hit, const KwicLayout& layout,
                    const Colors& colors) {
    colors.Append(line, colors.reference, label);
    Pad(line, layout.label_width - std::min(layout.label_width, Columns(label)) + 1);
    // A verse whose hit the text does not show (the word rules read it otherwise): its text
    // from the hit's column, so that it still has its line.
    Span hit = first_hit < hits.size() ? hits[first_hit] : Span{};
    Span cut = KwicCut(text, hit, layout);
    std::size_t left = Columns(text.substr(cut.begin, hit.begin - cut.begin));
    Pad(line, layout.before - std::min(layout.before, left));
    AppendMarked(line, text, hits, cut.begin, cut.end, colors, colors.line);
}

std::string KwicContextLine(std::string_view label, std::string_view text, const KwicLayout& layout,
                            const Colors& colors) {
    std::string line;
    colors.Append(line, colors.reference, label);
    colors.Append(line, colors.separator, "-");
    // At least one blank after the mark; with context verses the caller widens the label by one.
    std::size_t used = Columns(label) + 1;
    Pad(line, std::max(layout.label_width + 1, used + 1) - used);
    KwicLayout whole = layout;
    whole.before = 0;
    whole.after = layout.before + layout.after;
    Span cut = KwicCut(text, {0, 0}, whole);
    colors.Append(line, colors.context, text.substr(0, cut.end));
    return line;
}

namespace {

// Characters a terminal draws over the one before (combining marks) or not at all.
bool TakesNoColumn(char32_t c) {
    struct Range {
        char32_t from, to;
    };
    static constexpr Range kNone[] = {
        {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
        {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
        {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x2064},
        {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}};
    for (const Range& r : kNone) {
        if (c >= r.from && c <= r.to) return true;
    }
    return false;
}

// East Asian wide characters take two columns.
bool TakesTwoColumns(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

std::size_t Columns(std::string_view text) {
    // ASCII alone, every verse of the KJV: a byte is a column. Looked at 8 bytes at a time.
    std::uint64_t tops = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t v;
        std::memcpy(&v, text.data() + i, sizeof v);
        tops |= v;
    }
    for (; i < text.size(); ++i) tops |= static_cast<unsigned char>(text[i]);
    if ((tops & 0x8080808080808080u) == 0) return text.size();
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            ++columns;
            ++i;
            continue;
        }
        const int more = (b & 0xE0) == 0xC0   ? 1
                         : (b & 0xF0) == 0xE0 ? 2
                         : (b & 0xF8) == 0xF0 ? 3
                                              : -1;
        if (more < 0 || i + static_cast<std::size_t>(more) >= text.size()) {
            ++columns;  // a stray or cut byte
            ++i;
            continue;
        }
        char32_t c = b & (0x3F >> more);
        bool valid = true;
        for (int k = 1; k <= more; ++k) {
            auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid) {
            ++columns;
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(more) + 1;
        if (TakesNoColumn(c)) continue;
        columns += TakesTwoColumns(c) ? 2 : 1;
    }
    return columns;
}

}  // namespace zd::finder

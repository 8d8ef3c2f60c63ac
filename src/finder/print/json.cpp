#include "finder/print/json.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "finder/print/labels.h"

namespace zd::finder {

namespace {

// The length of the well-formed UTF-8 character at the start of `s` (2 to 4), or 0.
std::size_t Utf8Length(std::string_view s) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b = at(0);
    const std::size_t n = b >= 0xF0 && b <= 0xF4   ? 4
                          : b >= 0xE0 && b <= 0xEF ? 3
                          : b >= 0xC2 && b <= 0xDF ? 2
                                                   : 0;
    if (n == 0 || s.size() < n) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((at(k) & 0xC0) != 0x80) return 0;
    }
    if ((b == 0xE0 && at(1) < 0xA0) || (b == 0xED && at(1) >= 0xA0) ||
        (b == 0xF0 && at(1) < 0x90) || (b == 0xF4 && at(1) >= 0x90)) {
        return 0;  // overlong, a UTF-16 surrogate, past U+10FFFF
    }
    return n;
}

bool StandsForItself(unsigned char c) { return c >= 32 && c < 127 && c != '"' && c != '\\'; }

// The first byte from `i` on that does not stand for itself, or the text's size. A verse of
// --json --text has a few, if any: it is looked through 16 bytes at a time.
std::size_t NextToEscape(std::string_view text, std::size_t i) {
#if defined(__SSE2__)
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(31)), v);
        const __m128i high = _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(127)), v);
        const __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                           _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
        const auto escaped = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(control, high), marks)));
        if (escaped != 0) return i + static_cast<std::size_t>(std::countr_zero(escaped));
    }
#endif
    while (i < text.size() && StandsForItself(static_cast<unsigned char>(text[i]))) ++i;
    return i;
}

// JsonEscaped appended to `out`.
void AppendJsonEscaped(std::string& out, std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    // The bytes that stand for themselves are appended a run at a time.
    std::size_t run = 0;
    for (std::size_t i = NextToEscape(text, 0); i < text.size(); i = NextToEscape(text, i + 1)) {
        const char ch = text[i];
        auto c = static_cast<unsigned char>(ch);
        out.append(text.substr(run, i - run));
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(ch);
        } else if (std::size_t n = c >= 0xC2 ? Utf8Length(text.substr(i)) : 0; n > 0) {
            out.append(text.substr(i, n));  // UTF-8 as it is: JSON text is UTF-8
            i += n - 1;
        } else {
            out += "\\u00";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
        run = i + 1;
    }
    out.append(text.substr(run));
}

}  // namespace

std::string JsonEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendJsonEscaped(out, text);
    return out;
}

std::string JsonVerse(const Verse& verse, const std::string* text, const std::string* data) {
    // One string, appended to: --json writes a line for every verse found.
    std::string line;
    line.reserve(96 + (text != nullptr ? text->size() : 0) + (data != nullptr ? data->size() : 0));
    line += '{';
    if (data != nullptr) {
        line += "\"data\":\"";
        AppendJsonEscaped(line, *data);
        line += "\",";
    }
    line += "\"book\":";
    line += std::to_string(verse.book);
    line += ",\"abbreviation\":\"";
    AppendJsonEscaped(line, BookLabel(verse.book));
    line += "\",\"chapter\":";
    line += std::to_string(verse.chapter);
    line += ",\"verse\":";
    line += std::to_string(verse.verse);
    if (text != nullptr) {
        line += ",\"text\":\"";
        AppendJsonEscaped(line, *text);
        line += '"';
    }
    line += '}';
    return line;
}

}  // namespace zd::finder

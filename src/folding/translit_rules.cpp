#include "folding/translit_rules.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "folding/utf16.h"

namespace zd::folding {
namespace {

// Written by make_translit: flat arrays of numbers, a row of each table a fixed count of them
// (see translit_parse.cpp), so that they need no relocation when a program starts.
#include "translit_matcher.inc"

constexpr std::size_t kElementRow = 5, kRuleRow = 10, kPassRow = 3, kScriptRow = 4;
enum ElementKind { kUnit, kSet, kSegment, kOptional, kStar, kPlus };
constexpr std::uint32_t kNoFilter = 0xFFFFFFFF;
constexpr char32_t kEther = 0xFFFF;  // in a set: matches where the text begins or ends

bool InSet(std::uint32_t set, char32_t c) {
    const char32_t* begin = kMatchRanges + 2 * kMatchSets[2 * set];
    const char32_t* end = kMatchRanges + 2 * kMatchSets[2 * set + 1];
    // The first range whose last character is c or after it.
    std::size_t lo = 0, hi = static_cast<std::size_t>(end - begin) / 2;
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (begin[2 * mid + 1] < c) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return begin + 2 * lo < end && begin[2 * lo] <= c;
}

// The row of three numbers whose first is `c` (tables sorted by it), or null.
const std::uint32_t* Row3(const std::uint32_t* table, std::size_t rows, char32_t c) {
    std::size_t lo = 0, hi = rows;
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (table[3 * mid] < c) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo < rows && table[3 * lo] == c ? table + 3 * lo : nullptr;
}

int CombiningClass(char32_t c) {
    constexpr std::size_t rows = std::size(kCombiningClasses) / 3;
    const auto* table = reinterpret_cast<const std::uint32_t(*)[3]>(kCombiningClasses);
    const auto* r =
        std::upper_bound(table, table + rows, c,
                         [](char32_t v, const std::uint32_t(&row)[3]) { return v < row[0]; });
    if (r == table) return 0;
    --r;
    return c <= (*r)[1] ? static_cast<int>((*r)[2]) : 0;
}

char32_t Composed(char32_t a, char32_t b) {
    constexpr std::size_t rows = std::size(kCompositions) / 3;
    const auto* table = reinterpret_cast<const char32_t(*)[3]>(kCompositions);
    const auto* r =
        std::lower_bound(table, table + rows, std::pair(a, b),
                         [](const char32_t(&row)[3], std::pair<char32_t, char32_t> v) {
                             return row[0] < v.first || (row[0] == v.first && row[1] < v.second);
                         });
    return r != table + rows && (*r)[0] == a && (*r)[1] == b ? (*r)[2] : 0;
}

// The text as ICU's matchers see it: UTF-16 code units, read a code point at a time. It is held
// as the units before a gap and, reversed, the units after it, and each replacement is made at
// the gap, moved there first: the matching moves forward, so a text costs time in proportion to
// its length. (Replaced in place, each replacement moved the whole rest of the text: a line of
// 300,000 Greek letters and blanks took a second, four times as long at twice the length.)
class Text {
  public:
    explicit Text(std::u16string& text) : text_(text), before_(std::move(text)) {}
    // The text, whole again, back where it was taken from.
    ~Text() {
        before_.append(after_.rbegin(), after_.rend());
        text_ = std::move(before_);
    }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    int32_t Length() const { return static_cast<int32_t>(before_.size() + after_.size()); }
    char16_t At(int32_t i) const {
        const auto u = static_cast<std::size_t>(i);
        return u < before_.size() ? before_[u] : after_[after_.size() - 1 - (u - before_.size())];
    }
    // As ICU's char32At: the code point a unit belongs to (either half of a pair).
    char32_t CodePointAt(int32_t i) const {
        if (i < 0 || i >= Length()) return 0xFFFF;
        char16_t u = At(i);
        if (IsLeadUnit(u) && i + 1 < Length() && IsTrailUnit(At(i + 1))) {
            return PairCodePoint(u, At(i + 1));
        }
        if (IsTrailUnit(u) && i > 0 && IsLeadUnit(At(i - 1))) return PairCodePoint(At(i - 1), u);
        return u;
    }
    static int32_t Units(char32_t c) { return c > 0xFFFF ? 2 : 1; }
    int32_t Before(int32_t i) const { return i > 0 ? i - Units(CodePointAt(i - 1)) : i - 1; }
    int32_t After(int32_t i) const { return i >= 0 ? i + Units(CodePointAt(i)) : i + 1; }

    // Appends the units [from, to) to `out`.
    void Copy(int32_t from, int32_t to, std::u16string& out) const {
        for (int32_t i = from; i < to; ++i) out.push_back(At(i));
    }
    // Replaces the `length` units at `at` by `with`.
    void Replace(int32_t at, int32_t length, const std::u16string& with) {
        const auto to = static_cast<std::size_t>(at);
        const auto cut = static_cast<std::size_t>(length);
        if (after_.empty() && before_.size() - to - cut <= kMovedInPlace) {
            before_.replace(to, cut, with);
            return;
        }
        if (before_.size() > to) {
            const std::size_t n = after_.size();
            after_.resize(n + before_.size() - to);
            std::reverse_copy(before_.begin() + static_cast<std::ptrdiff_t>(to), before_.end(),
                              after_.begin() + static_cast<std::ptrdiff_t>(n));
            before_.resize(to);
        } else if (before_.size() < to) {
            const std::size_t n = before_.size(), moved = to - n;
            before_.resize(to);
            std::reverse_copy(after_.end() - static_cast<std::ptrdiff_t>(moved), after_.end(),
                              before_.begin() + static_cast<std::ptrdiff_t>(n));
            after_.resize(after_.size() - moved);
        }
        after_.resize(after_.size() - cut);
        before_.append(with);
    }

  private:
    // A verse's text is edited in place: moving what follows a replacement costs it less than
    // the gap would.
    static constexpr std::size_t kMovedInPlace = 1024;
    std::u16string& text_;
    std::u16string before_, after_;  // after_ from the text's end back to the gap
};

// One rule pass over a range, as ICU's rule-based transliterator runs it.
class Pass {
  public:
    Pass(std::size_t pass, Text& text) : row_(kMatchPasses + kPassRow * pass), text_(text) {}

    // Runs over [start, limit); returns the new limit and moves `context_limit` with it.
    int32_t Run(int32_t start, int32_t limit, int32_t& context_limit) {
        // ICU gives up after sixteen tries a character (rules that keep the cursor in place).
        const std::uint32_t loop_limit = static_cast<std::uint32_t>(limit - start) << 4;
        for (std::uint32_t loops = 0; start < limit && loops <= loop_limit; ++loops) {
            const std::uint16_t* index =
                kMatchIndexStarts + row_[2] + (text_.CodePointAt(start) & 0xFF);
            bool matched = false;
            for (std::uint16_t i = index[0]; i < index[1] && !matched; ++i) {
                matched =
                    MatchAndReplace(row_[0] + kMatchIndexRules[i], start, limit, context_limit);
            }
            if (!matched) start += Text::Units(text_.CodePointAt(start));
        }
        return limit;
    }

  private:
    // A pattern of elements [begin, end) at `offset` towards `limit` (backwards when the limit
    // is before it), as ICU's string matcher: `offset` moves past what matched.
    bool Match(std::size_t begin, std::size_t end, int32_t& offset, int32_t limit) {
        int32_t cursor = offset;
        if (limit < cursor) {
            for (std::size_t i = end; i-- > begin;) {
                if (!MatchOne(i, cursor, limit)) return false;
            }
        } else {
            for (std::size_t i = begin; i < end; ++i) {
                if (!MatchOne(i, cursor, limit)) return false;
            }
        }
        offset = cursor;
        return true;
    }

    bool MatchOne(std::size_t element, int32_t& cursor, int32_t limit) {
        const std::uint16_t* e = kMatchElements + kElementRow * element;
        switch (e[0]) {
            case kUnit:
                if (limit < cursor) {
                    if (text_.At(cursor) != e[2]) return false;
                    --cursor;
                } else {
                    if (cursor >= limit || text_.At(cursor) != e[2]) return false;
                    ++cursor;
                }
                return true;
            case kSet: {
                if (cursor == limit) return InSet(e[2], kEther);
                const char32_t c = text_.CodePointAt(cursor);
                if (!InSet(e[2], c)) return false;
                if (cursor < limit) {
                    cursor += Text::Units(c);
                } else if (--cursor >= 0) {
                    cursor -= Text::Units(text_.CodePointAt(cursor)) - 1;
                }
                return true;
            }
            case kSegment: {
                const int32_t from = cursor;
                if (!Match(e[3], e[4], cursor, limit)) return false;
                auto& [start, end] = segments_[e[1]];
                if (limit < from) {
                    // Backwards, the first match (the rightmost) is the one kept.
                    if (start < 0) {
                        start = cursor + 1;
                        end = from + 1;
                    }
                } else {
                    start = from;
                    end = cursor;
                }
                return true;
            }
            default: {
                const std::uint32_t min = e[0] == kPlus ? 1 : 0;
                const std::uint32_t max = e[0] == kOptional ? 1 : 0x7FFFFFFF;
                const int32_t from = cursor;
                std::uint32_t count = 0;
                while (count < max) {
                    const int32_t at = cursor;
                    if (!Match(e[3], e[4], cursor, limit)) break;
                    ++count;
                    if (at == cursor) break;  // matched nothing: once is enough
                }
                if (count >= min) return true;
                cursor = from;
                return false;
            }
        }
    }

    // ICU's TransliterationRule::matchAndReplace, not incremental.
    bool MatchAndReplace(std::size_t rule, int32_t& start, int32_t& limit, int32_t& context_limit) {
        const std::uint16_t* r = kMatchRules + kRuleRow * rule;
        for (int n = 0; n <= r[9]; ++n) segments_[n] = {-1, -1};
        const int32_t ante_limit = -1;  // before the text's start (the context starts there)
        int32_t o = text_.Before(start);
        if (r[0] != r[1] && !Match(r[0], r[1], o, ante_limit)) return false;
        const int32_t min_o = text_.After(o);
        o = start;
        if (r[2] != r[3] && !Match(r[2], r[3], o, limit)) return false;
        const int32_t key_limit = o;
        if (r[4] != r[5] && !Match(r[4], r[5], o, context_limit)) return false;

        // The output, the segments copied from the text as it was.
        std::u16string& out = replacement_;
        out.clear();
        const std::size_t cursor_at = r[8];
        std::size_t cursor = 0;
        for (std::size_t i = r[6]; i <= r[7]; ++i) {
            if (i - r[6] == cursor_at) cursor = out.size();
            if (i == r[7]) break;
            const std::int32_t item = kMatchOutputs[i];
            if (item >= 0) {
                out.push_back(static_cast<char16_t>(item));
                continue;
            }
            const auto [from, to] = segments_[-item];
            if (from >= 0 && from != to) text_.Copy(from, to, out);
        }
        text_.Replace(start, key_limit - start, out);
        const int32_t delta = static_cast<int32_t>(out.size()) - (key_limit - start);
        o += delta;
        limit += delta;
        context_limit += delta;
        const int32_t new_start = start + static_cast<int32_t>(cursor);
        start = std::max(min_o, std::min(std::min(o, limit), new_start));
        return true;
    }

    const std::uint16_t* row_;
    Text& text_;
    std::pair<int32_t, int32_t> segments_[10];
    std::u16string replacement_;
};

// A normalization of [start, limit): 'D' NFD, 'K' NFKD, 'C' NFC; returns the new limit.
int32_t Normalize(char kind, Text& text, int32_t start, int32_t limit, int32_t& context_limit) {
    const std::uint32_t* table = kind == 'K' ? kCompatible : kCanonical;
    const std::size_t rows = (kind == 'K' ? std::size(kCompatible) : std::size(kCanonical)) / 3;
    // Kept from run to run (a verse's every word is a run of its own).
    thread_local std::vector<char32_t> cps;
    thread_local std::u16string normalized;
    cps.clear();
    normalized.clear();
    for (int32_t i = start; i < limit;) {
        const char32_t c = text.CodePointAt(i);
        i += Text::Units(c);
        const std::uint32_t* d = Row3(table, rows, c);
        if (d == nullptr) {
            cps.push_back(c);
        } else {
            cps.insert(cps.end(), kDecomposed + d[1], kDecomposed + d[1] + d[2]);
        }
    }
    // The marks of each run in the order of their classes (a stable sort, as Unicode's).
    for (std::size_t i = 0; i < cps.size();) {
        if (CombiningClass(cps[i]) == 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < cps.size() && CombiningClass(cps[j]) != 0) ++j;
        std::stable_sort(cps.begin() + static_cast<std::ptrdiff_t>(i),
                         cps.begin() + static_cast<std::ptrdiff_t>(j), [](char32_t a, char32_t b) {
                             return CombiningClass(a) < CombiningClass(b);
                         });
        i = j;
    }
    if (kind == 'C' && !cps.empty()) {
        // Each mark joins the starter before it unless a mark of its class or a starter stands
        // between them.
        std::size_t starter = CombiningClass(cps[0]) == 0 ? 0 : cps.size();
        int last = CombiningClass(cps[0]) == 0 ? 0 : 256;
        std::size_t kept = 1;
        for (std::size_t i = 1; i < cps.size(); ++i) {
            const char32_t c = cps[i];
            const int ccc = CombiningClass(c);
            if (starter < cps.size() && (last < ccc || (last == 0 && kept == starter + 1))) {
                if (char32_t composite = Composed(cps[starter], c)) {
                    cps[starter] = composite;
                    continue;
                }
            }
            if (ccc == 0) starter = kept;
            last = ccc;
            cps[kept++] = c;
        }
        cps.resize(kept);
    }
    for (char32_t c : cps) AppendUtf16(normalized, c);
    const int32_t delta = static_cast<int32_t>(normalized.size()) - (limit - start);
    text.Replace(start, limit - start, normalized);
    context_limit += delta;
    return limit + delta;
}

}  // namespace

bool TransliterateByRules(const char* script, std::u16string& s) {
    std::size_t n = 0;
    while (n < std::size(kMatchNames) && std::strcmp(kMatchNames[n], script) != 0) ++n;
    if (n == std::size(kMatchNames)) return false;
    const std::uint32_t* row = kMatchScripts + kScriptRow * n;
    Text text(s);
    for (int32_t i = 0; i < text.Length();) {
        const char32_t c = text.CodePointAt(i);
        if (!InSet(row[0], c)) return false;
        i += Text::Units(c);
    }
    // A run of the characters the transliterator takes at a time, the others left as they are
    // (its rules see them as context all the same).
    int32_t context_limit = text.Length();
    for (int32_t start = 0;;) {
        int32_t limit = start;
        if (row[1] != kNoFilter) {
            while (start < text.Length() && !InSet(row[1], text.CodePointAt(start))) {
                start += Text::Units(text.CodePointAt(start));
            }
            limit = start;
            while (limit < text.Length() && InSet(row[1], text.CodePointAt(limit))) {
                limit += Text::Units(text.CodePointAt(limit));
            }
        } else {
            limit = text.Length();
        }
        if (start == limit) break;
        for (std::uint32_t step = row[2]; step < row[3] && start < limit; ++step) {
            const char kind = static_cast<char>(kMatchSteps[2 * step]);
            if (kind == 'R') {
                Pass pass(kMatchSteps[2 * step + 1], text);
                limit = pass.Run(start, limit, context_limit);
            } else {
                limit = Normalize(kind, text, start, limit, context_limit);
            }
        }
        start = limit;
        if (row[1] == kNoFilter) break;
    }
    return true;
}

}  // namespace zd::folding

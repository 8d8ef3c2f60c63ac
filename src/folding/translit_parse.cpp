/*
 * Takes ICU transliteration rules apart into a tree of elements and flattens the result into
 * numeric C++ arrays. ParsePass cuts the text into rules and hands each to a Reader, which reads
 * the pattern first and then the output from one shared position. The finished parse is written
 * back as rules, and both texts are compiled by ICU and compared, so a misreading is refused
 * instead of reaching the tables. AddPass then appends an accepted pass to vectors that all passes
 * share, linking rows by their positions there. Arrays prints those vectors, so it belongs after
 * the last AddPass or AddSet.
 */
#include "folding/translit_parse.h"

#include <unicode/translit.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace zd::folding::build {
namespace {

using icu::UnicodeSet;
using icu::UnicodeString;

bool IsSpace(UChar32 c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A rule's text read as ICU's parser reads one side of it: a reader over [pos, limit).
class Reader {
  public:
    // The text is held by reference and has to outlive the reader. Pattern must run before Output:
    // it leaves pos_ just after the '>', and its count of segments is what Output checks each $n
    // against.
    Reader(const UnicodeString& text, int32_t pos, int32_t limit, int sets)
        : text_(text), pos_(pos), limit_(limit), sets_(sets) {}

    // The left side of a rule, up to its '>' (at the end, on success).
    bool Pattern(Rule& rule, std::string& why) {
        // The two contexts and the key are read into one list, with the element index at '{' in
        // `ante` and at '}' in `post`. For "a{b}c>" the list is a, b, c with ante 1 and post 2, so
        // the parts are [0,1), [1,2) and [2,3). A missing brace stays -1 and leaves its context
        // empty.
        std::vector<Element> all;
        int ante = -1, post = -1;
        if (!Section(all, false, &ante, &post, rule.segments, why)) return false;
        if (pos_ >= limit_ || text_.charAt(pos_) != '>') return Fail(why, "no '>'");
        ++pos_;
        if (post >= 0 && ante > post) return Fail(why, "'}' before '{'");
        const std::size_t a = ante < 0 ? 0 : static_cast<std::size_t>(ante);
        const std::size_t p = post < 0 ? all.size() : static_cast<std::size_t>(post);
        rule.ante.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(a));
        rule.key.assign(all.begin() + static_cast<std::ptrdiff_t>(a),
                        all.begin() + static_cast<std::ptrdiff_t>(p));
        rule.post.assign(all.begin() + static_cast<std::ptrdiff_t>(p), all.end());
        return true;
    }

    // The right side: code units, $n and one '|'.
    bool Output(Rule& rule, std::string& why) {
        // Counted in output items, not in characters written: in "a|$1" the cursor is 1, whatever
        // length the segment has when it matches.
        int cursor = -1;
        while (pos_ < limit_) {
            UChar32 c = text_.char32At(pos_);
            pos_ += U16_LENGTH(c);
            if (IsSpace(c)) continue;
            if (c == '\\' || c == '\'') {
                UnicodeString units;
                bool quoted = false;
                if (!Literal(c, units, quoted, why)) return false;
                // A character above U+FFFF becomes two items, its surrogates. Code units are not
                // negative, which leaves the negative numbers free to stand for segments.
                for (int32_t i = 0; i < units.length(); ++i) rule.output.push_back(units.charAt(i));
                continue;
            }
            if (c == '|') {
                if (cursor >= 0) return Fail(why, "two cursors");
                cursor = static_cast<int>(rule.output.size());
                continue;
            }
            if (c == '$' && pos_ < limit_ && u_isdigit(text_.charAt(pos_))) {
                int n = 0;
                while (pos_ < limit_ && u_isdigit(text_.charAt(pos_))) {
                    n = n * 10 + (text_.charAt(pos_++) - '0');
                }
                // Refusing 0 matters as well as refusing numbers too high: -0 would be stored as
                // the code unit 0.
                if (n < 1 || n > rule.segments) return Fail(why, "a $n of no segment");
                rule.output.push_back(-n);
                continue;
            }
            if (IsSpecial(c)) return Fail(why, "an output of another shape");
            UnicodeString units(c);
            for (int32_t i = 0; i < units.length(); ++i) rule.output.push_back(units.charAt(i));
        }
        // Without a '|' the matching goes on after the whole output.
        rule.cursor = cursor < 0 ? static_cast<int>(rule.output.size()) : cursor;
        return true;
    }

  private:
    static bool Fail(std::string& why, const char* what) {
        why = what;
        return false;
    }

    // Unquoted ASCII other than letters and digits is the syntax's own.
    static bool IsSpecial(UChar32 c) { return c >= 0x21 && c <= 0x7E && !u_isalnum(c); }

    // An escape (after its '\') or a quoted text (after its first quote), as code units.
    bool Literal(UChar32 opener, UnicodeString& units, bool& quoted, std::string& why) {
        quoted = false;
        if (opener == '\\') {
            // The backslash itself is already consumed, so pos_ is at the character it escapes.
            if (pos_ >= limit_) return Fail(why, "a '\\' at the end");
            UChar32 escaped = text_.unescapeAt(pos_);
            if (escaped < 0) return Fail(why, "a bad escape");
            units.append(escaped);
            return true;
        }
        int32_t close = text_.indexOf(u'\'', pos_);
        if (close == pos_) {  // '' outside quotes: one quote
            units.append(u'\'');
            ++pos_;
            return true;
        }
        // Set just for text between quotes. An escape or a bare '' leaves it false, so a following
        // quantifier takes a single element there and not a group.
        quoted = true;
        for (;;) {
            if (close < 0 || close >= limit_) return Fail(why, "an unclosed quote");
            // A doubled quote is kept by starting the next piece on its second half. In 'it''s'
            // the first piece is "it"; pos_ then stands on the second of the two quotes, the next
            // closing quote is sought beyond it, and the piece "'s" is appended, giving "it's".
            units.append(text_, pos_, close - pos_);
            pos_ = close + 1;
            if (pos_ < limit_ && text_.charAt(pos_) == '\'') {
                close = text_.indexOf(u'\'', pos_ + 1);  // '' inside quotes: one quote
                continue;
            }
            return true;
        }
    }

    // Elements up to '>' (or ')' in a segment), as ICU's parseSection: a quantifier takes the
    // quoted text, the variable or the one element just before it.
    bool Section(std::vector<Element>& out, bool segment, int* ante, int* post, int& segments,
                 std::string& why) {
        // Bounds, as indexes into `out`, of the last quoted text and the last variable. A
        // quantifier compares the list's size with the two limits to see whether one of them has
        // just ended; -1 equals no size.
        int quote_start = -1, quote_limit = -1, var_start = -1, var_limit = -1;
        while (pos_ < limit_) {
            UChar32 c = text_.char32At(pos_);
            // The terminator is not consumed. Pattern looks at it and accepts '>' alone, so rules
            // with '<' or '=' and text that ends early are refused there.
            if (c == '>' || c == '<' || c == '=' || c == ';') {
                if (segment) return Fail(why, "an unclosed segment");
                return true;
            }
            pos_ += U16_LENGTH(c);
            if (IsSpace(c)) continue;
            // Taken before anything is appended: the index the next element gets, and for a brace
            // or a quantifier the number of elements that stand before it.
            const int size = static_cast<int>(out.size());
            if (c == '\\' || c == '\'') {
                UnicodeString units;
                bool quoted = false;
                if (!Literal(c, units, quoted, why)) return false;
                for (int32_t i = 0; i < units.length(); ++i) {
                    out.push_back({Element::kUnit, units.charAt(i), 0, 0, {}});
                }
                if (quoted) {
                    quote_start = size;
                    quote_limit = static_cast<int>(out.size());
                }
                continue;
            }
            switch (c) {
                case '$': {
                    // The sets' variables are the one use of '$' read in a pattern; a '$' at the
                    // end or before a digit is refused here.
                    if (pos_ >= limit_ || text_.charAt(pos_) != 's') {
                        return Fail(why, "an anchor or back reference");
                    }
                    // `at` marks the first place after the 's', so pos_ still equal to it means
                    // that no digit followed.
                    int32_t at = ++pos_;
                    int n = 0;
                    while (pos_ < limit_ && u_isdigit(text_.charAt(pos_))) {
                        n = n * 10 + (text_.charAt(pos_++) - '0');
                    }
                    if (pos_ == at || n >= sets_) return Fail(why, "a variable of no set");
                    // In "$s1x" the name goes on after the digits, so taking it for $s1 followed
                    // by the letter x would be wrong.
                    if (pos_ < limit_ &&
                        (u_isalnum(text_.charAt(pos_)) || text_.charAt(pos_) == '_')) {
                        return Fail(why, "a variable of another name");
                    }
                    var_start = size;
                    out.push_back({Element::kSet, 0, n, 0, {}});
                    var_limit = static_cast<int>(out.size());
                    break;
                }
                case '(': {
                    // Numbered before its contents are read, so numbers follow the opening
                    // parentheses: in "((a)b)" the outer segment is 1 and the inner one 2. The
                    // counter is shared by reference through the nested calls.
                    Element s{Element::kSegment, 0, 0, ++segments, {}};
                    // The null pointers make a '{' or '}' inside a segment fail. On success the
                    // nested call has consumed the ')', and reading resumes after it.
                    if (!Section(s.sub, true, nullptr, nullptr, segments, why)) return false;
                    out.push_back(std::move(s));
                    break;
                }
                case ')':
                    if (!segment) return Fail(why, "a ')' of no segment");
                    return true;
                case '{':
                case '}': {
                    int* at = c == '{' ? ante : post;
                    // A second brace of the same kind is refused too, since its index is already
                    // set.
                    if (at == nullptr || *at >= 0) return Fail(why, "a context of another shape");
                    *at = size;
                    break;
                }
                case '*':
                case '+':
                case '?': {
                    int from = size - 1;
                    // In "ab+" the quantifier takes b alone, from index 1; in "'ab'+" the size 2
                    // equals quote_limit, so it takes both from index 0.
                    if (size == quote_limit) {
                        from = quote_start;
                    } else if (size == var_limit) {
                        from = var_start;
                    }
                    // In "a{+" the element before the quantifier lies in the context before the
                    // key. Folding it would take it across the brace, so the rule is refused. This
                    // also keeps `ante` and `post` valid, since the list is not cut below either
                    // index.
                    if (from < 0 || (ante != nullptr && (from < *ante || from < *post))) {
                        return Fail(why, "a quantifier of nothing");
                    }
                    Element q{c == '*'   ? Element::kStar
                              : c == '+' ? Element::kPlus
                                         : Element::kOptional,
                              0,
                              0,
                              0,
                              {}};
                    // The elements move under the quantifier, which takes their place: a, b and
                    // then '+' leave a and a kPlus holding b.
                    q.sub.assign(out.begin() + from, out.end());
                    out.resize(static_cast<std::size_t>(from));
                    out.push_back(std::move(q));
                    break;
                }
                default: {
                    if (IsSpecial(c)) return Fail(why, "a rule of another shape");
                    UnicodeString units(c);
                    for (int32_t i = 0; i < units.length(); ++i) {
                        out.push_back({Element::kUnit, units.charAt(i), 0, 0, {}});
                    }
                }
            }
        }
        // The text ran out before the ')'. At the top level running out is no failure here, but
        // Pattern then finds no '>'.
        if (segment) return Fail(why, "an unclosed segment");
        return true;
    }

    const UnicodeString& text_;
    int32_t pos_, limit_;
    int sets_;
};

// ICU's rules again from a parse, to be compiled beside the pass's own.
void Write(const std::vector<Element>& pattern, UnicodeString& out) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const Element& e = pattern[i];
        switch (e.kind) {
            case Element::kUnit: {
                UChar32 c = e.unit;
                // Two surrogate elements are written as the one code point they came from: 0xD801
                // and 0xDC00 give \U00010400. The inner ++i steps over the second half.
                if (U16_IS_LEAD(e.unit) && i + 1 < pattern.size() &&
                    pattern[i + 1].kind == Element::kUnit && U16_IS_TRAIL(pattern[i + 1].unit)) {
                    c = U16_GET_SUPPLEMENTARY(e.unit, pattern[++i].unit);
                }
                char buffer[16];
                // Units are written as escapes, so that a character such as '{' or a blank is not
                // read back as syntax. The longer form takes ten characters and its end mark,
                // within the buffer.
                std::snprintf(buffer, sizeof buffer, c > 0xFFFF ? "\\U%08X" : "\\u%04X",
                              static_cast<unsigned>(c));
                out.append(UnicodeString(buffer, -1, US_INV));
                break;
            }
            case Element::kSet:
                // The blank ends the variable's name, so that what follows cannot extend it; a
                // quantifier after the blank still applies to the variable.
                out.append(UnicodeString(("$s" + std::to_string(e.set) + " ").c_str(), -1, US_INV));
                break;
            case Element::kSegment:
                out.append(u'(');
                Write(e.sub, out);
                out.append(u')');
                break;
            default:
                // Several units under one quantifier need quotes: written as bare escapes, the
                // quantifier would take the last one alone. Sets and segments must stay outside
                // quotes, where they would become literal text.
                if (e.sub.size() == 1 || e.sub.front().kind != Element::kUnit) {
                    Write(e.sub, out);
                } else {
                    // A quoted text, whole.
                    out.append(u'\'');
                    for (const Element& u : e.sub) {
                        // Inside quotes a quote is written twice, as Literal reads it.
                        if (u.unit == '\'') out.append(u'\'');
                        out.append(static_cast<UChar>(u.unit));
                    }
                    out.append(u'\'');
                }
                out.append(e.kind == Element::kStar   ? u'*'
                           : e.kind == Element::kPlus ? u'+'
                                                      : u'?');
        }
    }
}

UnicodeString Written(const Pass& pass) {
    UnicodeString out;
    // The definitions go first because the rules after them refer to $s0, $s1 and so on by name.
    for (std::size_t n = 0; n < pass.sets.size(); ++n) {
        UnicodeString pattern;
        pass.sets[n].toPattern(pattern, true);
        out.append(UnicodeString(("$s" + std::to_string(n) + " = ").c_str(), -1, US_INV));
        out.append(pattern).append(UnicodeString(";\n", -1, US_INV));
    }
    for (const Rule& r : pass.rules) {
        if (!r.ante.empty()) {
            Write(r.ante, out);
            out.append(u'{');
        }
        Write(r.key, out);
        if (!r.post.empty()) {
            out.append(u'}');
            Write(r.post, out);
        }
        out.append(UnicodeString(" > ", -1, US_INV));
        for (std::size_t i = 0; i <= r.output.size(); ++i) {
            // A cursor at the end is the default and is left unwritten. With two items and cursor
            // 1 the '|' comes before the second.
            if (static_cast<int>(i) == r.cursor && r.cursor != static_cast<int>(r.output.size())) {
                out.append(u'|');
            }
            if (i == r.output.size()) break;
            if (r.output[i] < 0) {
                std::string ref = std::to_string(-r.output[i]);
                out.append(u'$').append(UnicodeString(ref.c_str(), -1, US_INV)).append(u' ');
            } else {
                char buffer[16];
                std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(r.output[i]));
                out.append(UnicodeString(buffer, -1, US_INV));
            }
        }
        out.append(UnicodeString(";\n", -1, US_INV));
    }
    return out;
}

// The rules in ICU's own spelling, taken from the compiled transliterator, so that differences of
// blanks, quotes and escapes vanish before the comparison. On failure the result is empty and `e`
// tells why; the caller must check it, as two failures would compare equal.
UnicodeString Compiled(const UnicodeString& rules, UErrorCode& e) {
    UParseError where;
    std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createFromRules(
        UnicodeString("x", -1, US_INV), rules, UTRANS_FORWARD, where, e));
    UnicodeString out;
    if (U_SUCCESS(e)) t->toRules(out, true);
    return out;
}

}  // namespace

// `pass` should come in without rules: its sets are replaced, but rules are appended. After a
// false return it may hold the rules read before the failure and is not to be used.
bool ParsePass(const UnicodeString& rules, const std::vector<UnicodeSet>& sets, Pass& pass,
               std::string& why) {
    pass.sets = sets;
    for (const UnicodeSet& s : sets) {
        // The tables hold ranges of code points and the matcher tests one code point at a time, so
        // a string in a set would be lost.
        if (s.hasStrings()) {
            why = "a set with strings";
            return false;
        }
    }
    // The variables' definitions stand first, one a line; the rules after them.
    int32_t pos = 0;
    // Each pass of the loop skips one line, so a definition must not contain a line break.
    for (std::size_t n = 0; n < sets.size(); ++n) pos = rules.indexOf(u'\n', pos) + 1;
    while (pos < rules.length()) {
        // The rule's end: the first ';' neither quoted nor escaped.
        int32_t end = pos;
        bool quoted = false;
        while (end < rules.length() && (quoted || rules.charAt(end) != ';')) {
            if (rules.charAt(end) == '\\' && !quoted) {
                // The escaped character is stepped over unread, so "\;" does not end the rule and
                // "\'" does not open a quote.
                end += 2;
                continue;
            }
            // A doubled quote flips the state twice and leaves it as it was, inside or outside
            // quotes.
            if (rules.charAt(end) == '\'') quoted = !quoted;
            ++end;
        }
        Reader reader(rules, pos, end, static_cast<int>(sets.size()));
        Rule rule;
        bool blank = true;
        // Blank stretches, such as the line break after the last ';', are no rules and are
        // skipped.
        for (int32_t i = pos; i < end; ++i) blank = blank && IsSpace(rules.charAt(i));
        if (!blank) {
            if (!reader.Pattern(rule, why) || !reader.Output(rule, why)) {
                std::string text;
                UnicodeString(rules, pos, end - pos).trim().toUTF8String(text);
                std::replace(text.begin(), text.end(), '\n', ' ');  // the reason is one line
                why += " in \"" + text + "\"";
                return false;
            }
            // The matcher keeps segments 1 to 9 in an array of ten, indexed by their number.
            if (rule.segments > 9) {
                why = "more than nine segments";
                return false;
            }
            pass.rules.push_back(std::move(rule));
        }
        pos = end + 1;
    }
    UErrorCode e1 = U_ZERO_ERROR, e2 = U_ZERO_ERROR;
    // Both texts go through the same compilation, so unequal results mean that the parse holds
    // other rules than the given text.
    UnicodeString theirs = Compiled(rules, e1), ours = Compiled(Written(pass), e2);
    if (U_FAILURE(e1) || U_FAILURE(e2) || theirs != ours) {
        why = "the parse is not ICU's";
        return false;
    }
    return true;
}

namespace {

// Whether a rule may match where the text holds a character whose low byte is `v`: ICU tries
// only those rules there, and its test of a set's ranges is not exact (a range over more than
// one block of 256 may be skipped), so the rules tried are worked out as ICU works them out.
bool MayStartWith(const std::vector<Element>& pattern, const std::vector<UnicodeSet>& sets,
                  uint8_t v) {
    // An empty pattern asks nothing of the character, so the rule has to be tried at every value.
    if (pattern.empty()) return true;
    const Element& e = pattern.front();
    switch (e.kind) {
        case Element::kUnit: {
            UChar32 c = e.unit;
            // The matcher looks up the low byte of the whole code point, not of its first unit:
            // for U+10400 that is 0x00, while the lead surrogate 0xD801 would give 0x01.
            if (U16_IS_LEAD(e.unit) && pattern.size() > 1 && U16_IS_TRAIL(pattern[1].unit)) {
                c = U16_GET_SUPPLEMENTARY(e.unit, pattern[1].unit);
            }
            return (c & 0xFF) == v;
        }
        case Element::kSet:
            return static_cast<const icu::UnicodeMatcher&>(sets[static_cast<std::size_t>(e.set)])
                .matchesIndexValue(v);
        case Element::kSegment:
        case Element::kPlus:
            // Both must match their contents at least once, so the first element inside decides.
            return MayStartWith(e.sub, sets, v);
        default:
            // An optional or starred element may match nothing, and the character may then belong
            // to what follows; the rule is kept for every value.
            return true;
    }
}

// The values as the lines of an array; a value past `max` stops the build (the tables are read as
// numbers of that size).
std::string Numbers(const std::vector<long>& values, long max = 0xFFFF) {
    std::string out = "    ";
    std::size_t line = out.size();
    for (long v : values) {
        // Stopping here keeps a number too large for its array from being written at all. Negative
        // values are let through for the segments in the outputs.
        if (v < -max - 1 || v > max) {
            std::fprintf(stderr, "make_translit: %ld does not fit the tables\n", v);
            std::exit(1);
        }
        std::string n = std::to_string(v) + ",";
        if (out.size() - line + n.size() > 96) {
            out += "\n    ";
            // The start of the new line, just after its line break, so the four blanks count
            // towards the 96.
            line = out.size() - 4;
        }
        out += n;
    }
    return out + "\n";
}

}  // namespace

int TableWriter::AddSet(const UnicodeSet& set) {
    // A set is a pair of positions in ranges_, the second filled in once the ranges are added.
    // With five ranges present, a set of a-c and x becomes {5, 7}. The matcher's binary search
    // relies on the ranges being in ascending order, as UnicodeSet gives them.
    sets_.push_back({static_cast<int>(ranges_.size()), 0});
    for (int32_t r = 0; r < set.getRangeCount(); ++r) {
        ranges_.push_back({set.getRangeStart(r), set.getRangeEnd(r)});
    }
    sets_.back().second = static_cast<int>(ranges_.size());
    return static_cast<int>(sets_.size()) - 1;
}

int TableWriter::AddPattern(const std::vector<Element>& pattern,
                            const std::vector<int>& set_numbers) {
    const int begin = static_cast<int>(elements_.size());
    // The rows of one level are reserved together before any nested pattern is added, because the
    // matcher walks [begin, end) as neighbours. For "(a)b" in an empty table the segment is row 0,
    // b is row 1, and the a inside lands in row 2, so the segment points to [2, 3).
    elements_.resize(elements_.size() + pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const Element& e = pattern[i];
        Emitted out{static_cast<int>(e.kind), e.segment, e.unit, 0, 0};
        // The pass's own set index becomes the number in the table shared by all passes.
        if (e.kind == Element::kSet) out.value = set_numbers[static_cast<std::size_t>(e.set)];
        if (!e.sub.empty()) {
            out.begin = AddPattern(e.sub, set_numbers);
            out.end = out.begin + static_cast<int>(e.sub.size());
        }
        // Stored by index after the recursion, which may have grown elements_ and moved its rows.
        elements_[static_cast<std::size_t>(begin) + i] = out;
    }
    return begin;
}

int TableWriter::AddPass(const Pass& pass) {
    std::vector<int> set_numbers;
    for (const UnicodeSet& s : pass.sets) set_numbers.push_back(AddSet(s));
    const int first_rule = static_cast<int>(rules_.size());
    for (const Rule& r : pass.rules) {
        std::vector<int> row;
        // The order of the row is what the matcher's MatchAndReplace reads by position: begin and
        // end of ante, key, post and output, then cursor and segments, ten numbers in all. An
        // empty part has equal begin and end.
        for (const auto* p : {&r.ante, &r.key, &r.post}) {
            int begin = AddPattern(*p, set_numbers);
            row.push_back(begin);
            row.push_back(begin + static_cast<int>(p->size()));
        }
        row.push_back(static_cast<int>(outputs_.size()));
        outputs_.insert(outputs_.end(), r.output.begin(), r.output.end());
        row.push_back(static_cast<int>(outputs_.size()));
        row.push_back(r.cursor);
        row.push_back(r.segments);
        rules_.push_back(row);
    }
    const int index = static_cast<int>(index_starts_.size());
    // For each low byte the rules worth trying, in their original order, since the matcher stops
    // at the first that matches. They are numbered from the pass's first rule, which the matcher
    // adds back.
    for (int v = 0; v < 256; ++v) {
        index_starts_.push_back(static_cast<int>(index_rules_.size()));
        for (std::size_t i = 0; i < pass.rules.size(); ++i) {
            const Rule& r = pass.rules[i];
            // With an empty key the text at the cursor is what the following context must match,
            // so that context decides. The preceding context looks at earlier text and plays no
            // part.
            if (MayStartWith(r.key.empty() ? r.post : r.key, pass.sets, static_cast<uint8_t>(v))) {
                index_rules_.push_back(static_cast<int>(i));
            }
        }
    }
    // The 257th start closes the last list: the rules for v lie between starts v and v + 1, for v
    // = 255 too.
    index_starts_.push_back(static_cast<int>(index_rules_.size()));
    passes_.push_back({first_rule, static_cast<int>(rules_.size()), index});
    return static_cast<int>(passes_.size()) - 1;
}

std::string TableWriter::Arrays() const {
    auto flat = [](const auto& rows) {
        std::vector<long> v;
        for (const auto& row : rows) v.insert(v.end(), row.begin(), row.end());
        // Also keeps the array valid C++ when there are no rows, as an array of size zero is not
        // allowed.
        v.push_back(0);  // no array is empty
        return v;
    };
    std::vector<std::vector<long>> ranges, sets, elements, rules, passes;
    for (const auto& [first, last] : ranges_) ranges.push_back({first, last});
    for (const auto& [begin, end] : sets_) sets.push_back({begin, end});
    for (const Emitted& e : elements_)
        elements.push_back({e.kind, e.segment, e.value, e.begin, e.end});
    for (const auto& r : rules_) rules.push_back(std::vector<long>(r.begin(), r.end()));
    for (const auto& p : passes_) passes.push_back(std::vector<long>(p.begin(), p.end()));
    std::vector<long> outputs(outputs_.begin(), outputs_.end()),
        starts(index_starts_.begin(), index_starts_.end()),
        index(index_rules_.begin(), index_rules_.end());
    outputs.push_back(0);
    starts.push_back(0);
    index.push_back(0);
    // Ranges hold code points and get the larger bound; the rest must fit 16 bits, positions in
    // the shared tables included, which limits how much all passes together may hold. The outputs
    // are signed because segments are negative there.
    return "inline constexpr char32_t kMatchRanges[] = {\n" + Numbers(flat(ranges), 0x10FFFF) +
           "};\ninline constexpr std::uint16_t kMatchSets[] = {\n" + Numbers(flat(sets)) +
           "};\ninline constexpr std::uint16_t kMatchElements[] = {\n" + Numbers(flat(elements)) +
           "};\ninline constexpr std::int32_t kMatchOutputs[] = {\n" + Numbers(outputs) +
           "};\ninline constexpr std::uint16_t kMatchRules[] = {\n" + Numbers(flat(rules)) +
           "};\ninline constexpr std::uint16_t kMatchPasses[] = {\n" + Numbers(flat(passes)) +
           "};\ninline constexpr std::uint16_t kMatchIndexStarts[] = {\n" + Numbers(starts) +
           "};\ninline constexpr std::uint16_t kMatchIndexRules[] = {\n" + Numbers(index) + "};\n";
}

}  // namespace zd::folding::build

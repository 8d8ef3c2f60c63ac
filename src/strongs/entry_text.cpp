/*
 * Trims and collapses blanks in lexicon text; CollapseBlanks drops leading and repeated ones as it
 * copies and leaves the last one to TrimBlanks.
 */
#include "strongs/entry_text.h"

namespace zd::strongs {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string TrimBlanks(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && IsBlank(s[a])) ++a;
    while (b > a && IsBlank(s[b - 1])) --b;
    return s.substr(a, b - a);
}

std::string CollapseBlanks(const std::string& s, bool drop_braces) {
    std::string out;
    for (char c : s) {
        bool blank = IsBlank(c);
        if (blank && (out.empty() || out.back() == ' ')) continue;
        // A dropped brace leaves `out` as it was, so "a { b" gives "a b" with one space.
        if (drop_braces && (c == '{' || c == '}')) continue;
        out.push_back(blank ? ' ' : c);
    }
    return TrimBlanks(out);
}

}  // namespace zd::strongs

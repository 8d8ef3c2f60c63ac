// The runtime's text services the programs share: reading a whole number from text, as the
// settings, the command lines and the verse markers do, upper-casing A to Z, and comparing
// names with case aside (DOS names, book names).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zd::platform {

// Turns a to z into A to Z in place; every other character stays.
void UpperCaseText(std::string& text);

// True when `a` and `b` are the same text with the case of A to Z aside; every other byte must
// match exactly, whatever the locale.
bool SameIgnoringCase(std::string_view a, std::string_view b);

// The shared reading of a whole number from text: leading blanks skipped, an optional '+' or
// '-', then decimal digits, or '$' and hexadecimal digits, and nothing after them. Any other
// text, the empty text included, gives 0.
std::int64_t ReadWholeNumber(std::string_view text);
// The same reading, telling a text that is no number (nullopt) from the number 0: the command
// line of zdtally treats "0" and "x" differently.
std::optional<std::int64_t> TryReadWholeNumber(std::string_view text);

}  // namespace zd::platform

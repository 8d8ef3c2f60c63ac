/*
 * Changes and compares letter case by ASCII ranges alone, and reads whole numbers digit by digit
 * with its own overflow test. ReadWholeNumber rests on TryReadWholeNumber and turns its nullopt
 * into 0.
 */
#include "platform/text.h"

#include <limits>

namespace zd::platform {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

void UpperCaseText(std::string& text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::int64_t ReadWholeNumber(std::string_view text) { return TryReadWholeNumber(text).value_or(0); }

std::optional<std::int64_t> TryReadWholeNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    // The sign comes before the '$': for "-$1F" the value goes 0, -1, -31, and -31 is returned.
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    if (i == text.size()) return std::nullopt;  // no digits at all
    // Accumulate as a negative number so that the most negative value fits too.
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        int digit = base == 16 ? HexValue(text[i])
                               : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0) return std::nullopt;  // something other than a digit: not a number
        // Tested before the multiplication so that it cannot overflow. In decimal, with value at
        // -922337203685477580, digit 8 gives the bound -922337203685477580 and passes, reaching
        // kMin exactly; digit 9 gives -922337203685477579 and is refused.
        if (value < (kMin + digit) / base) return std::nullopt;  // too large for any count
        value = value * base - digit;
    }
    if (!negative) {
        // kMin has no positive counterpart: 9223372036854775808 is refused, though the same digits
        // behind a '-' are accepted.
        if (value == kMin) return std::nullopt;
        return -value;
    }
    return value;
}

}  // namespace zd::platform

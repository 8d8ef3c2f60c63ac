/*
 * Converts Strong's numbers between the spellings of sources, the labels shown and the letter
 * words that are stored. The parsers check language, digits and range before they hand out a
 * Number, while the writers take the Number as it is given. AppendWord and FromWord mirror each
 * other, and both rest on kWordDigits for the padding. ParseNumberList cuts an attribute into
 * parts and leaves the judging of each to ParseNumber.
 */
#include "strongs/number.h"

#include <cstddef>

namespace zd::strongs {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

}  // namespace

// Leading zeros count towards the six digits but not the value, so "H07225" and "H7225" give equal
// Numbers.
std::optional<Number> ParseNumber(std::string_view text, bool allow_suffix) {
    if (text.starts_with("strong:")) text.remove_prefix(7);
    if (text.size() < 2) return std::nullopt;
    Number n;
    n.language = Upper(text[0]);
    if (n.language != 'H' && n.language != 'G') return std::nullopt;
    std::size_t i = 1, digits = 0;
    long value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) {
        // Stops before a seventh digit is added, so `value` stays at 999999 or less and cannot
        // overflow.
        if (digits == 6) return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    if (digits == 0 || value < 1 || value > kMaxNumber) return std::nullopt;
    if (i < text.size()) {
        // The suffix must be the last character, and it is dropped: "H1254a" yields 1254.
        if (!allow_suffix || i + 1 != text.size() || !IsAsciiLetter(text[i])) return std::nullopt;
    }
    n.value = static_cast<int>(value);
    return n;
}

std::vector<Number> ParseNumberList(std::string_view attribute) {
    std::vector<Number> numbers;
    std::size_t i = 0;
    while (i < attribute.size()) {
        // By hand: find_first_of looks each byte up in the set with a call of its own.
        std::size_t end = i;
        while (end < attribute.size()) {
            char c = attribute[end];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',') break;
            ++end;
        }
        std::string_view part = attribute.substr(i, end - i);
        // May land one past the end after the last part; the loop test then stops before substr is
        // called again.
        i = end + 1;
        if (part.empty()) continue;
        // OSIS names the system of every part; a bare number is USFM's.
        if (part.find(':') != std::string_view::npos && !part.starts_with("strong:")) continue;
        if (std::optional<Number> n = ParseNumber(part, true)) {
            bool seen = false;
            // Compared after parsing, so "H1254" and "H1254a" count as a repeat, and the order of
            // first appearance is kept.
            for (const Number& m : numbers) seen = seen || m == *n;
            if (!seen) numbers.push_back(*n);
        }
    }
    return numbers;
}

std::string Label(Number number) {
    std::string label(1, number.language);  // appended: GCC 12 warns wrongly on char + string
    label.append(std::to_string(number.value));
    return label;
}

std::string PaddedLabel(Number number) {
    std::string digits = std::to_string(number.value);
    if (digits.size() < kWordDigits) digits.insert(0, kWordDigits - digits.size(), '0');
    digits.insert(digits.begin(), number.language);
    return digits;
}

// Digits are laid down from the back and then padded with 'a', the letter for 0: 26 gives "cg",
// then "aacg", and with its language "gaacg".
void AppendWord(Number number, std::string& out) {
    char digits[12];
    char* at = digits + sizeof digits;
    auto v = static_cast<unsigned>(number.value);
    do {
        *--at = static_cast<char>('a' + v % 10);
        v /= 10;
    } while (v != 0);
    while (digits + sizeof digits - at < static_cast<std::ptrdiff_t>(kWordDigits)) *--at = 'a';
    out.push_back(number.language == 'H' ? 'h' : 'g');
    out.append(at, digits + sizeof digits);
}

std::string Word(Number number) {
    std::string word;
    AppendWord(number, word);
    return word;
}

std::optional<Number> FromWord(std::string_view word) {
    // One language letter and four or five digits, five being the length of kMaxNumber; a higher
    // maximum would need a longer limit here.
    if (word.size() < 1 + kWordDigits || word.size() > 1 + 5) return std::nullopt;
    Number n;
    if (word[0] == 'h') {
        n.language = 'H';
    } else if (word[0] == 'g') {
        n.language = 'G';
    } else {
        return std::nullopt;
    }
    // Beyond four digits a leading zero would be a second spelling of a shorter number.
    if (word.size() > 1 + kWordDigits && word[1] == 'a') return std::nullopt;
    long value = 0;
    for (std::size_t i = 1; i < word.size(); ++i) {
        if (word[i] < 'a' || word[i] > 'j') return std::nullopt;
        value = value * 10 + (word[i] - 'a');
    }
    // "haaaa" passes the letter checks but spells 0, which is no number.
    if (value < 1 || value > kMaxNumber) return std::nullopt;
    n.value = static_cast<int>(value);
    return n;
}

}  // namespace zd::strongs

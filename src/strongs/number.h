// Strong's numbers: the Hebrew (H1 to H8674) and Greek (G1 to G5624) words behind the English of
// a tagged Bible, as sources write them ("strong:H07225", "H7225", "G26", "G0026") and as the
// concordance of numbers stores them: a word of the book-text word rules, the language's letter
// and the number's digits spelled as letters, a=0 ... j=9, at least four of them ("H7225" is
// "hhccf", "G26" is "gaacg"). The spelling is one to one: the first letter gives the language,
// the rest the digits, and a number's padding is fixed, so every number has one word and every
// such word one number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zd::strongs {

// The highest number held: the lists stop below 9000, some sources number beyond.
inline constexpr int kMaxNumber = 99999;
// The fewest digits a word spells: the padding sources use (G0026).
inline constexpr int kWordDigits = 4;

struct Number {
    char language = 0;  // 'H' Hebrew (and Aramaic), 'G' Greek
    int value = 0;      // 1 to kMaxNumber

    auto operator<=>(const Number&) const = default;
    bool valid() const { return (language == 'H' || language == 'G') && value >= 1; }
};

// "H7225", "h07225", "G26", "G0026", "strong:G26" to the number: a letter H or G (any case), 1 to
// 6 digits with a value of 1 to kMaxNumber, and nothing behind them but, where `allow_suffix`,
// one letter (H1254a: a part of the entry, kept as the entry). Nothing for anything else.
std::optional<Number> ParseNumber(std::string_view text, bool allow_suffix = false);

// The numbers of an attribute: OSIS lemma="strong:H0853 strong:H01254" (parts without
// "strong:" such as "lemma.TR:..." passed over) or USFM strong="H1234,G5678". Repeats kept out.
std::vector<Number> ParseNumberList(std::string_view attribute);

// "H7225", "G26": the label users read, without padding.
std::string Label(Number number);
// "G0026": the label padded to four digits as SWORD modules write it.
std::string PaddedLabel(Number number);

// The word the concordance of numbers stores: "hhccf", "gaacg".
std::string Word(Number number);
// The same behind `out`.
void AppendWord(Number number, std::string& out);
// The number a stored word spells, or nothing for a word that is none (a letter other than h
// or g first, a letter beyond j, fewer than four digits, a padding zero beyond four).
std::optional<Number> FromWord(std::string_view word);

}  // namespace zd::strongs

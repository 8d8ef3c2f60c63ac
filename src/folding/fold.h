// Unicode text folded to the ASCII that the book-text word rules take, the same for the texts
// zdimport reads and the queries zdfind is given.
//
// Latin letters lose their accents and are split where ICU's NFKD and Latin-ASCII split them
// (e -> e, sharp s -> ss, ae -> ae, fi ligature -> fi); quotes, primes and dashes take their
// ASCII roles (" ' -), blanks of every width become a space, invisible characters are dropped;
// other scripts are transliterated to Latin letters by ICU (Greek-Latin, Hebrew-Latin after its
// cantillation marks are taken off, Cyrillic-Latin, and <Script>-Latin for the others) and then
// folded as Latin. What has no ASCII form (symbols, emoji, private use) becomes a blank.
//
// A single quote between letters is an apostrophe (don't, Lord's), and so is one after a letter
// before a blank (the asses' colts), which the word rules drop there; one that opens a quotation
// (a left quote, or ' or a right quote where a word starts) is written as ` so that it is no
// part of the word, and so is a right quote after a letter before punctuation (walk'?", the
// priests'.) or between punctuation (.'"). ASCII texts keep their words but for a straight '
// that opens a word.
//
// The tables of Latin and Common characters are made from ICU's data when the programs are
// built, so folding them loads no library; nor do other scripts whose transliterators the build
// took apart into tables (translit_rules.h). ICU's transliterators are loaded (from
// zandore-icu.so beside the programs) only for a script or a text those tables do not cover,
// and made from rules the build took out of them, not through ICU's registry (which alone costs
// a query tens of milliseconds).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern "C" struct ZdTranslitApi;  // folding/translit_api.h

namespace zd::folding {

struct FoldCounts {
    std::int64_t bytes = 0;         // input bytes that did not reach the output as they were
    std::int64_t to_ascii = 0;      // characters given an ASCII form (or dropped as invisible)
    std::int64_t to_blank = 0;      // characters (control bytes, bytes not UTF-8) made blanks
    std::int64_t not_utf8 = 0;      // bytes no part of a UTF-8 character
    std::int64_t words_folded = 0;  // words of the output with a letter folded or transliterated
    std::int64_t quotes = 0;        // single quotes taken for quotes, not apostrophes
    struct Script {
        std::string name;  // as ICU names it: "Greek", "Hebrew", "Cyrillic"
        std::int64_t characters = 0;
    };
    std::vector<Script> scripts;  // characters transliterated, by script, in order of meeting

    FoldCounts& operator+=(const FoldCounts& o);
};

// Why a text could not be folded.
struct FoldError {
    enum class Kind { kNotUtf8, kUnassigned, kScript };
    Kind kind = Kind::kNotUtf8;
    std::size_t offset = 0;   // the byte of the input where the trouble starts
    char32_t code_point = 0;  // kUnassigned, kScript: the character
    std::string script;       // kScript: the script's name
    std::string detail;       // kScript: why it cannot be transliterated

    // One line: "byte 4 is not UTF-8", "U+0378 (byte 4) is not a character of Unicode 15.0",
    // "the Ethiopic script (U+1200, byte 0) cannot be turned into Latin letters: ...".
    std::string Message() const;
};

// What to do with bytes that are no part of a UTF-8 character.
enum class BadBytes { kError, kBlank };

// Folds texts; holds the transliterators and buffers from one text to the next, so a program
// keeps one for its run.
class Folder {
  public:
    Folder();
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // Appends the folded `utf8` to `out` and adds what it changed to `counts`. Returns the
    // trouble instead when the text holds a character that is not Unicode (or, with
    // BadBytes::kError, bytes that are not UTF-8) or a script that cannot be transliterated;
    // `out` may then hold part of the text.
    std::optional<FoldError> Append(std::string_view utf8, std::string& out, FoldCounts& counts,
                                    BadBytes bad_bytes = BadBytes::kError);

    // The folded text alone.
    std::optional<FoldError> Fold(std::string_view utf8, std::string& out);

  private:
    struct Unit {
        char32_t code_point;
        std::uint32_t offset;  // in the input
        std::uint8_t length;   // input bytes; 0 for a letter a transliteration gave
    };
    std::optional<FoldError> Decode(std::string_view utf8, FoldCounts& counts, BadBytes bad);
    std::optional<FoldError> Transliterate(std::size_t script, std::size_t from, std::size_t to,
                                           FoldCounts& counts);
    void Write(std::string& out, FoldCounts& counts);

    const ::ZdTranslitApi* api_ = nullptr;  // zandore-icu.so, loaded on first need of ICU
    std::vector<Unit> units_, latin_;
    std::string run_, translit_;
    std::u16string utf16_;
};

// True when the text needs no folding: printable ASCII without a single quote.
bool IsPlainAscii(std::string_view text);

}  // namespace zd::folding

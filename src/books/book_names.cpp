/*
 * Turns book names as people write them into book numbers, and gives each number its code, file
 * name and abbreviation. Both sides of a look-up meet in one normalized spelling: BuildNames lays
 * down the keys, NameMap indexes them, and FindBook normalizes the name it is asked before
 * searching. Book numbers start at 1 and the rows of kBooks at 0, so book k is row k - 1. The name
 * list and the map are each built once, on first use, and stay as they are afterwards.
 */
#include "books/book_names.h"

#include <array>
#include <stdexcept>
#include <unordered_map>

#include "books/canon.h"

namespace zd::books {
namespace {

// One row per book, in the order of the built-in table. `ordinal` is the number in front of the
// name of the numbered books (1 Samuel, 2 Kings, 3 John); every name in `names` is then known
// with that digit in front. The names are given normalized (see NormalizeBookName).
struct BookRow {
    const char* usfm;
    int ordinal;
    // One blank between names and none doubled: AddNames would make an empty name of the gap, or a
    // bare digit for a numbered book.
    const char* names;
    const char* file;    // the book text's file name when no ConBooks.txt lists the books
    const char* abbrev;  // and its abbreviation there
};

// A row's place is its book number: GEN is 1, MAT is 40. Moving a row renumbers the books after
// it, and a row left out still compiles, with null pointers in the last place.
constexpr std::array<BookRow, kBookCount> kBooks = {{
    {"GEN", 0, "genesis gen ge gn", "GEN.TXT", "GE"},
    {"EXO", 0, "exodus exod exo ex", "EXO.TXT", "EX"},
    {"LEV", 0, "leviticus lev le lv", "LEV.TXT", "LEV"},
    {"NUM", 0, "numbers num nu nm nb", "NUM.TXT", "NU"},
    {"DEU", 0, "deuteronomy deut deu dt de", "DEU.TXT", "DT"},
    {"JOS", 0, "joshua josh jos jsh", "JOS.TXT", "JOS"},
    {"JDG", 0, "judges judg jdg jdgs jg", "JDG.TXT", "JDG"},
    {"RUT", 0, "ruth rut ru rth", "RTH.TXT", "RU"},
    {"1SA", 1, "samuel sam sa sm", "SA1.TXT", "1SA"},
    {"2SA", 2, "samuel sam sa sm", "SA2.TXT", "2SA"},
    {"1KI", 1, "kings kgs kin ki", "KI1.TXT", "1KI"},
    {"2KI", 2, "kings kgs kin ki", "KI2.TXT", "2KI"},
    {"1CH", 1, "chronicles chron chr ch", "CH1.TXT", "1CH"},
    {"2CH", 2, "chronicles chron chr ch", "CH2.TXT", "2CH"},
    {"EZR", 0, "ezra ezr", "EZR.TXT", "EZR"},
    {"NEH", 0, "nehemiah neh ne", "NEH.TXT", "NE"},
    {"EST", 0, "esther esth est es", "EST.TXT", "EST"},
    {"JOB", 0, "job jb", "JOB.TXT", "JOB"},
    {"PSA", 0, "psalms psalm psa ps pss psm", "PSA.TXT", "PS"},
    {"PRO", 0, "proverbs prov pro prv pr", "PRO.TXT", "PR"},
    {"ECC", 0, "ecclesiastes eccles eccl ecc ec qoheleth", "ECC.TXT", "ECC"},
    {"SNG", 0, "songofsolomon songofsongs song sng sos ssol ss son canticles cant", "SON.TXT",
     "SS"},
    {"ISA", 0, "isaiah isa is", "ISA.TXT", "ISA"},
    {"JER", 0, "jeremiah jer je jr", "JER.TXT", "JER"},
    {"LAM", 0, "lamentations lam la", "LAM.TXT", "LA"},
    {"EZK", 0, "ezekiel ezek ezk eze", "EZE.TXT", "EZE"},
    {"DAN", 0, "daniel dan da dn", "DAN.TXT", "DA"},
    {"HOS", 0, "hosea hos ho", "HOS.TXT", "HOS"},
    {"JOL", 0, "joel jol joe jl", "JOE.TXT", "JOEL"},
    {"AMO", 0, "amos amo am", "AMO.TXT", "AM"},
    {"OBA", 0, "obadiah obad oba ob", "OBA.TXT", "OB"},
    {"JON", 0, "jonah jon jnh", "JON.TXT", "JNH"},
    {"MIC", 0, "micah mic mi", "MIC.TXT", "MIC"},
    {"NAM", 0, "nahum nah nam na", "NAH.TXT", "NA"},
    {"HAB", 0, "habakkuk hab hb", "HAB.TXT", "HAB"},
    {"ZEP", 0, "zephaniah zeph zep zp", "ZEP.TXT", "ZEP"},
    {"HAG", 0, "haggai hag hg", "HAG.TXT", "HAG"},
    {"ZEC", 0, "zechariah zech zec zc", "ZEC.TXT", "ZEC"},
    {"MAL", 0, "malachi mal ml", "MAL.TXT", "MAL"},
    {"MAT", 0, "matthew matt mat mt", "MAT.TXT", "MT"},
    {"MRK", 0, "mark mrk mar mk mr", "MAR.TXT", "MK"},
    {"LUK", 0, "luke luk lk", "LUK.TXT", "LK"},
    {"JHN", 0, "john jhn joh jn", "JOH.TXT", "JN"},
    {"ACT", 0, "acts act ac", "ACT.TXT", "AC"},
    {"ROM", 0, "romans rom ro rm", "ROM.TXT", "RO"},
    {"1CO", 1, "corinthians cor co", "CO1.TXT", "1CO"},
    {"2CO", 2, "corinthians cor co", "CO2.TXT", "2CO"},
    {"GAL", 0, "galatians gal ga", "GAL.TXT", "GAL"},
    {"EPH", 0, "ephesians ephes eph", "EPH.TXT", "EPH"},
    {"PHP", 0, "philippians phil php phi pp", "PHI.TXT", "PHP"},
    {"COL", 0, "colossians col", "COL.TXT", "COL"},
    {"1TH", 1, "thessalonians thess thes th", "TH1.TXT", "1TH"},
    {"2TH", 2, "thessalonians thess thes th", "TH2.TXT", "2TH"},
    {"1TI", 1, "timothy tim ti", "TI1.TXT", "1TI"},
    {"2TI", 2, "timothy tim ti", "TI2.TXT", "2TI"},
    {"TIT", 0, "titus tit", "TIT.TXT", "TIT"},
    {"PHM", 0, "philemon philem phlm phmn phm", "PHM.TXT", "PHM"},
    {"HEB", 0, "hebrews heb", "HEB.TXT", "HEB"},
    {"JAS", 0, "james jas jam jm", "JAM.TXT", "JAS"},
    {"1PE", 1, "peter pet pe pt", "PE1.TXT", "1PE"},
    {"2PE", 2, "peter pet pe pt", "PE2.TXT", "2PE"},
    {"1JN", 1, "john jhn joh jn jo", "JO1.TXT", "1JN"},
    {"2JN", 2, "john jhn joh jn jo", "JO2.TXT", "2JN"},
    {"3JN", 3, "john jhn joh jn jo", "JO3.TXT", "3JN"},
    {"JUD", 0, "jude jud jd", "JUD.TXT", "JUDE"},
    {"REV", 0, "revelation revelations rev re rv apocalypse", "REV.TXT", "REV"},
}};

// Kept in upper case, because IsPeripheralUsfmCode raises the code it is given before comparing.
constexpr std::array<const char*, 8> kPeripheralCodes = {"FRT", "BAK", "OTH", "INT",
                                                         "CNC", "GLO", "TDX", "NDX"};

// Changes ASCII letters only, whatever the locale, so the bytes of a UTF-8 name pass through
// unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Each blank-separated name of `list` for book k, behind the digit of its ordinal (if any).
void AddNames(std::vector<KnownName>& names, int ordinal, std::string_view list, int k) {
    // Holds for ordinals of one digit; 0 means no prefix.
    std::string prefix = ordinal ? std::string(1, static_cast<char>('0' + ordinal)) : "";
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find(' ', start);
        if (end == std::string_view::npos) end = list.size();
        // Book 9, with ordinal 1 and "samuel sam sa sm", gives "1samuel", "1sam", "1sa" and "1sm".
        // The names go in as they stand, so they must already be normalized or FindBook would not
        // meet them.
        names.push_back({prefix + std::string(list.substr(start, end - start)), k});
        start = end + 1;
    }
}

std::vector<KnownName> BuildNames() {
    std::vector<KnownName> names;
    for (int k = 1; k <= kBookCount; ++k) {
        const BookRow& row = kBooks[k - 1];
        AddNames(names, row.ordinal, row.names, k);
        // The USFM code, normalized like any other name ("1SA" -> "1sa").
        names.push_back({NormalizeBookName(row.usfm), k});
    }
    // These books have no row in kBooks; their ordinal, names and code come from the OtherBook
    // functions. The count is read once, when the list is built.
    for (int k = kFirstOtherBook; k <= CanonBookCount(); ++k) {
        AddNames(names, OtherBookOrdinal(k), OtherBookNames(k), k);
        names.push_back({NormalizeBookName(OtherBookCode(k)), k});
    }
    return names;
}

// The names arrive in ascending book order and emplace keeps the first entry of a key, so a
// repeated key stays with the lower book number.
const std::unordered_map<std::string, int>& NameMap() {
    static const std::unordered_map<std::string, int> map = [] {
        std::unordered_map<std::string, int> m;
        // A name given twice for one book is harmless (the USFM code is often one of the names);
        // a name claimed by two books is a fault of the table, which the tests catch.
        for (const KnownName& n : AllKnownNames()) m.emplace(n.key, n.book);
        return m;
    }();
    return map;
}

// Takes a leading ordinal word off `s` (already lower case) and gives its digit, or 0.
int TakeOrdinal(std::string& s) {
    // The order of these words does not matter: each must be followed by a separator, so "ii"
    // cannot match the front of "iii john".
    static const std::array<std::pair<const char*, int>, 12> kOrdinals = {{
        {"first", 1},
        {"second", 2},
        {"third", 3},
        {"1st", 1},
        {"2nd", 2},
        {"3rd", 3},
        {"iii", 3},
        {"ii", 2},
        {"i", 1},
        {"1", 1},
        {"2", 2},
        {"3", 3},
    }};
    for (const auto& [word, digit] : kOrdinals) {
        std::string_view w = word;
        // Without the separator, "isaiah" would lose its "i" and become a numbered book. "1sam" is
        // not matched either, but its digit simply stays in the text and the key comes out the
        // same. A word with nothing behind it is left alone.
        if (s.size() > w.size() && s.compare(0, w.size(), w) == 0 &&
            (s[w.size()] == ' ' || s[w.size()] == '.' || s[w.size()] == '_')) {
            // The separator stays at the front of the text; NormalizeBookName drops it with the
            // others.
            s.erase(0, w.size());
            return digit;
        }
    }
    return 0;
}

}  // namespace

// "II Samuel" becomes "ii samuel", then digit 2 and " samuel", then "2samuel"; "1 Sam." becomes
// "1sam". Lower case has to come first, since TakeOrdinal compares with lower-case words, and the
// ordinal before the separators go, since it is recognised by the one behind it.
std::string NormalizeBookName(std::string_view name) {
    std::string s;
    s.reserve(name.size());
    for (char c : name) s.push_back(Lower(c));
    int ordinal = TakeOrdinal(s);
    std::string key = ordinal ? std::string(1, static_cast<char>('0' + ordinal)) : "";
    for (char c : s) {
        if (c == ' ' || c == '.' || c == '_') continue;
        key.push_back(c);
    }
    return key;
}

// 0 stands for an unknown name, which is free to use because book numbers start at 1.
int FindBook(std::string_view name) {
    const auto& map = NameMap();
    auto it = map.find(NormalizeBookName(name));
    return it == map.end() ? 0 : it->second;
}

// Empty for a number outside the built-in table, the other books included.
std::string_view DefaultBookFile(int book) {
    if (book < 1 || book > kBookCount) return {};
    return kBooks[book - 1].file;
}

std::string_view DefaultBookAbbrev(int book) {
    if (book < 1 || book > kBookCount) return {};
    return kBooks[book - 1].abbrev;
}

// The other books are answered first because kBooks has no rows for them. A number that belongs to
// neither group throws, unlike the two default look-ups above, which return empty text.
std::string_view UsfmCode(int book) {
    if (IsOtherBook(book)) return OtherBookCode(book);
    if (book < 1 || book > kBookCount) throw std::out_of_range("book number");
    return kBooks[book - 1].usfm;
}

bool IsPeripheralUsfmCode(std::string_view code) {
    std::string upper;
    // 32 is the distance between the ASCII cases: 'f' is 102 and 'F' is 70.
    for (char c : code) upper.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c);
    for (const char* p : kPeripheralCodes) {
        if (upper == p) return true;
    }
    return false;
}

// BuildNames runs inside this initialization, so it must not call FindBook or this function, which
// would enter the unfinished static again. NormalizeBookName uses neither.
const std::vector<KnownName>& AllKnownNames() {
    static const std::vector<KnownName> names = BuildNames();
    return names;
}

}  // namespace zd::books

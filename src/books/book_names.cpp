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
    const char* names;
};

constexpr std::array<BookRow, kBookCount> kBooks = {{
    {"GEN", 0, "genesis gen ge gn"},
    {"EXO", 0, "exodus exod exo ex"},
    {"LEV", 0, "leviticus lev le lv"},
    {"NUM", 0, "numbers num nu nm nb"},
    {"DEU", 0, "deuteronomy deut deu dt de"},
    {"JOS", 0, "joshua josh jos jsh"},
    {"JDG", 0, "judges judg jdg jdgs jg"},
    {"RUT", 0, "ruth rut ru rth"},
    {"1SA", 1, "samuel sam sa sm"},
    {"2SA", 2, "samuel sam sa sm"},
    {"1KI", 1, "kings kgs kin ki"},
    {"2KI", 2, "kings kgs kin ki"},
    {"1CH", 1, "chronicles chron chr ch"},
    {"2CH", 2, "chronicles chron chr ch"},
    {"EZR", 0, "ezra ezr"},
    {"NEH", 0, "nehemiah neh ne"},
    {"EST", 0, "esther esth est es"},
    {"JOB", 0, "job jb"},
    {"PSA", 0, "psalms psalm psa ps pss psm"},
    {"PRO", 0, "proverbs prov pro prv pr"},
    {"ECC", 0, "ecclesiastes eccles eccl ecc ec qoheleth"},
    {"SNG", 0, "songofsolomon songofsongs song sng sos ssol ss son canticles cant"},
    {"ISA", 0, "isaiah isa is"},
    {"JER", 0, "jeremiah jer je jr"},
    {"LAM", 0, "lamentations lam la"},
    {"EZK", 0, "ezekiel ezek ezk eze"},
    {"DAN", 0, "daniel dan da dn"},
    {"HOS", 0, "hosea hos ho"},
    {"JOL", 0, "joel jol joe jl"},
    {"AMO", 0, "amos amo am"},
    {"OBA", 0, "obadiah obad oba ob"},
    {"JON", 0, "jonah jon jnh"},
    {"MIC", 0, "micah mic mi"},
    {"NAM", 0, "nahum nah nam na"},
    {"HAB", 0, "habakkuk hab hb"},
    {"ZEP", 0, "zephaniah zeph zep zp"},
    {"HAG", 0, "haggai hag hg"},
    {"ZEC", 0, "zechariah zech zec zc"},
    {"MAL", 0, "malachi mal ml"},
    {"MAT", 0, "matthew matt mat mt"},
    {"MRK", 0, "mark mrk mar mk mr"},
    {"LUK", 0, "luke luk lk"},
    {"JHN", 0, "john jhn joh jn"},
    {"ACT", 0, "acts act ac"},
    {"ROM", 0, "romans rom ro rm"},
    {"1CO", 1, "corinthians cor co"},
    {"2CO", 2, "corinthians cor co"},
    {"GAL", 0, "galatians gal ga"},
    {"EPH", 0, "ephesians ephes eph"},
    {"PHP", 0, "philippians phil php phi pp"},
    {"COL", 0, "colossians col"},
    {"1TH", 1, "thessalonians thess thes th"},
    {"2TH", 2, "thessalonians thess thes th"},
    {"1TI", 1, "timothy tim ti"},
    {"2TI", 2, "timothy tim ti"},
    {"TIT", 0, "titus tit"},
    {"PHM", 0, "philemon philem phlm phmn phm"},
    {"HEB", 0, "hebrews heb"},
    {"JAS", 0, "james jas jam jm"},
    {"1PE", 1, "peter pet pe pt"},
    {"2PE", 2, "peter pet pe pt"},
    {"1JN", 1, "john jhn joh jn jo"},
    {"2JN", 2, "john jhn joh jn jo"},
    {"3JN", 3, "john jhn joh jn jo"},
    {"JUD", 0, "jude jud jd"},
    {"REV", 0, "revelation revelations rev re rv apocalypse"},
}};

constexpr std::array<const char*, 8> kPeripheralCodes = {"FRT", "BAK", "OTH", "INT",
                                                         "CNC", "GLO", "TDX", "NDX"};

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Each blank-separated name of `list` for book k, behind the digit of its ordinal (if any).
void AddNames(std::vector<KnownName>& names, int ordinal, std::string_view list, int k) {
    std::string prefix = ordinal ? std::string(1, static_cast<char>('0' + ordinal)) : "";
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find(' ', start);
        if (end == std::string_view::npos) end = list.size();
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
    for (int k = kFirstOtherBook; k <= CanonBookCount(); ++k) {
        AddNames(names, OtherBookOrdinal(k), OtherBookNames(k), k);
        names.push_back({NormalizeBookName(OtherBookCode(k)), k});
    }
    return names;
}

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
        if (s.size() > w.size() && s.compare(0, w.size(), w) == 0 &&
            (s[w.size()] == ' ' || s[w.size()] == '.' || s[w.size()] == '_')) {
            s.erase(0, w.size());
            return digit;
        }
    }
    return 0;
}

}  // namespace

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

int FindBook(std::string_view name) {
    const auto& map = NameMap();
    auto it = map.find(NormalizeBookName(name));
    return it == map.end() ? 0 : it->second;
}

std::string_view UsfmCode(int book) {
    if (IsOtherBook(book)) return OtherBookCode(book);
    if (book < 1 || book > kBookCount) throw std::out_of_range("book number");
    return kBooks[book - 1].usfm;
}

bool IsPeripheralUsfmCode(std::string_view code) {
    std::string upper;
    for (char c : code) upper.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c);
    for (const char* p : kPeripheralCodes) {
        if (upper == p) return true;
    }
    return false;
}

const std::vector<KnownName>& AllKnownNames() {
    static const std::vector<KnownName> names = BuildNames();
    return names;
}

}  // namespace zd::books

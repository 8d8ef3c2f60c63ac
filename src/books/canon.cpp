/*
 * Gives the code, text file, names and ordinal of each book from 67 on, out of one constant table
 * indexed by the book number less 67. The accessors share a single bounds-checked lookup, and the
 * count comes from the table's size, so a loop from kFirstOtherBook to CanonBookCount() meets only
 * valid numbers. The strings are literals, so the views handed out stay valid for the whole run.
 */
#include "books/canon.h"

#include <array>
#include <stdexcept>

namespace zd::books {
namespace {

// One row per book from 67 on, in USFM's order of book numbers. `file` follows the built-in
// table's style (numbered books as SA1.TXT there, MA1.TXT here); the abbreviation is the USFM
// code. `names` are normalized; with an ordinal each is also known with its digit in front.
struct OtherBook {
    const char* code;
    const char* file;
    // Not 0 where books share their names: BuildNames then stores each name only behind the digit,
    // so "maccabees" becomes "3maccabees" for 3MA and the rows do not collide. With 0 a name
    // stands as given, so "4ezra" carries its own digit.
    int ordinal;
    const char* names;
};

// A row's place fixes its book number, so a row put in between renumbers those after it. The size
// must match the rows given, as any left over would hold null pointers.
constexpr std::array<OtherBook, 32> kOtherBooks = {{
    {"TOB", "TOB.TXT", 0, "tobit tob tb tobias"},
    {"JDT", "JDT.TXT", 0, "judith jdt jdth"},
    {"ESG", "ESG.TXT", 0,
     "esthergreek esthgr addesth additionstoesther restofesther greekesther esg"},
    {"WIS", "WIS.TXT", 0, "wisdomofsolomon wisdom wis ws"},
    {"SIR", "SIR.TXT", 0, "sirach ecclesiasticus sir ecclus"},
    {"BAR", "BAR.TXT", 0, "baruch bar"},
    {"LJE", "LJE.TXT", 0, "letterofjeremiah epistleofjeremiah epjer lje"},
    {"S3Y", "S3Y.TXT", 0,
     "songofthethreeholychildren songofthethreeyoungmen songofthree prayerofazariah prazar "
     "s3y"},
    {"SUS", "SUS.TXT", 0, "susanna sus"},
    {"BEL", "BEL.TXT", 0, "belandthedragon bel"},
    {"1MA", "MA1.TXT", 1, "maccabees macc mac ma"},
    {"2MA", "MA2.TXT", 2, "maccabees macc mac ma"},
    {"3MA", "MA3.TXT", 3, "maccabees macc mac ma"},
    {"4MA", "MA4.TXT", 4, "maccabees macc mac ma"},
    {"1ES", "ES1.TXT", 1, "esdras esd es"},
    {"2ES", "ES2.TXT", 2, "esdras esd es"},
    {"MAN", "MAN.TXT", 0, "prayerofmanasseh prayerofmanasses prman man"},
    {"PS2", "PS2.TXT", 0, "psalm151 ps151 addps ps2"},
    {"ODA", "ODA.TXT", 0, "odes oda"},
    {"EZA", "EZA.TXT", 0, "4ezra apocalypseofezra eza"},
    {"5EZ", "EZ5.TXT", 0, "5ezra 5ez"},
    {"6EZ", "EZ6.TXT", 0, "6ezra 6ez"},
    {"DAG", "DAG.TXT", 0, "danielgreek dangr adddan dag"},
    {"PS3", "PS3.TXT", 0, "psalms152155 ps3"},
    {"2BA", "BA2.TXT", 2, "baruch2 ba"},
    {"LBA", "LBA.TXT", 0, "letterofbaruch epbar lba"},
    {"JUB", "JUB.TXT", 0, "jubilees jub"},
    {"ENO", "ENO.TXT", 0, "enoch 1en eno"},
    {"1MQ", "MQ1.TXT", 1, "meqabyan meq mq"},
    {"2MQ", "MQ2.TXT", 2, "meqabyan meq mq"},
    {"3MQ", "MQ3.TXT", 3, "meqabyan meq mq"},
    {"LAO", "LAO.TXT", 0, "laodiceans eplao lao"},
}};

// Throws std::out_of_range for 66 and below as well as past the last row; 67 gives index 0.
const OtherBook& Row(int book) {
    if (book < kFirstOtherBook || book >= kFirstOtherBook + static_cast<int>(kOtherBooks.size())) {
        throw std::out_of_range("book number");
    }
    return kOtherBooks[static_cast<std::size_t>(book - kFirstOtherBook)];
}

}  // namespace

// 67 - 1 + 32 = 98, which is also the highest valid book number.
int CanonBookCount() { return kFirstOtherBook - 1 + static_cast<int>(kOtherBooks.size()); }

std::string_view OtherBookCode(int book) { return Row(book).code; }
std::string OtherBookFile(int book) { return Row(book).file; }
std::string_view OtherBookAbbrev(int book) { return Row(book).code; }
std::string_view OtherBookNames(int book) { return Row(book).names; }
int OtherBookOrdinal(int book) { return Row(book).ordinal; }

}  // namespace zd::books

// zdfind's library: word normalisation, the checked entry reader, lookups, and output forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "finder/folder.h"
#include "finder/match/matcher.h"
#include "finder/print/chart.h"
#include "finder/print/labels.h"
#include "finder/query/words.h"
#include "finder/search/search.h"
#include "finder/search/verse_walk.h"
#include "platform/file.h"
#include "platform/process.h"
#include "scanner/scanner.h"
#include "settings/settings.h"
#include "testkit.h"

namespace zd::finder {

using concordance::ConcordanceEntry;
using concordance::Printable;
using concordance::ReadStatus;
using platform::BlockReader;
using platform::EndOn;
using platform::File;
using platform::MemoryReader;

namespace {

// One entry in file form: 255, the word, 254, the references.
std::string Entry(const std::string& word, const std::vector<Verse>& verses) {
    // Nothing is checked here, so a test can also build bytes the reader must refuse. Entry("ab",
    // {{2, 3, 16}}) gives the seven bytes 255, 'a', 'b', 254, 2, 3, 16: each number of a verse
    // takes one byte, whatever its size.
    std::string bytes = "\xff" + word + "\xfe";
    for (const Verse& v : verses) {
        bytes.push_back(static_cast<char>(v.book));
        bytes.push_back(static_cast<char>(v.chapter));
        bytes.push_back(static_cast<char>(v.verse));
    }
    return bytes;
}

// Each row pairs what a user might type with the one word looked up for it. A possessive 's and a
// closing apostrophe go, while the apostrophe inside "o'clock" and "isn't" stays. An empty result
// means the text holds no word at all, as with "12" and ",".
TEST(FinderWordTest, TypedWordsBecomeWhatTheBuildRecords) {
    struct Case {
        const char* typed;
        const char* recorded;
    } cases[] = {
        {"LORD", "lord"},
        {"David's", "david"},
        {"DAVID'S", "david"},
        {"fathers'", "fathers"},
        {"o'clock", "o'clock"},
        {"(Selah)", "selah"},
        {"lord,", "lord"},
        {"  god", "god"},
        {"wo\x80rd", "word"},
        {"abcdefghijklmnopqr", "abcdefghijklmnop"},  // cut to 16 as the scanner cuts
        {"isn't", "isn't"},
        {"12", ""},
        {",", ""},
    };
    // The typed text is added to the message because all rows share this line, and only that text
    // tells which one failed.
    for (const Case& c : cases) EXPECT_EQ(RecordedWord(c.typed), c.recorded) << c.typed;
}

// The same words run through the real scanner must come out the same: what a user types is
// looked up exactly as the build recorded it.
TEST(FinderWordTest, TypedWordsAreNormalisedAsTheScannerRecordsThem) {
    // A scanner step that keeps just the word of each record, in the order the scanner reports
    // them, so the test can look at the first.
    struct Collect : scanner::WordStep {
        std::vector<std::string> words;
        void Word(const scanner::WordRecord& record) override { words.emplace_back(record.Word()); }
    };
    testkit::TempDir dir;
    for (const char* typed :
         {"LORD", "David's", "fathers'", "o'clock", "(Selah)", "lord,", "wo\x80rd",
          "abcdefghijklmnopqr", "isn't", "12", "JEHOVAH'S?", "it'sx"}) {
        // The marker byte and the four characters behind it stand in separate literals because a
        // hex escape takes in all hex digits that follow: "\x1f0000" would be read as one escape.
        // The file is written anew for each word, as the whole text of verse 1:1.
        testkit::WriteFile(dir / "BOOK.TXT",
                           "\x1f"
                           "0000"
                           "1:1 " +
                               std::string(typed) + "\r\n");
        Collect step;
        // A fresh verse state for each word keeps the place reached in one file from leaking into
        // the scan of the next.
        scanner::VerseState verse;
        EndOn(scanner::ScanBook(1, dir / "BOOK.TXT", step, verse));
        // Even "12" must give a record, one whose word is empty; the comparison below then sets it
        // against the empty result of RecordedWord. The assertion also guards the access to
        // element 0.
        ASSERT_FALSE(step.words.empty()) << typed;
        EXPECT_EQ(step.words[0], RecordedWord(typed)) << typed;
    }
}

// The star is taken off the word and kept as a flag, so "Go*" becomes the word "go" with prefix
// set. The rest of the text goes through the same normalising as a plain word, which is why
// "Moses'" gives "moses".
TEST(FinderWordTest, QueriesArePrefixesWithAStarAndRefuseNonWords) {
    Query query;
    std::string problem;
    ASSERT_TRUE(ParseQuery("Go*", query, problem));
    EXPECT_EQ(query.word, "go");
    EXPECT_TRUE(query.prefix);
    ASSERT_TRUE(ParseQuery("Moses'", query, problem));
    EXPECT_EQ(query.word, "moses");
    EXPECT_FALSE(query.prefix);

    // Refused input and the exact message for it. The message quotes the text as typed, not its
    // normalised form, which would be empty for the first three rows.
    struct Bad {
        const char* typed;
        const char* problem;
    } bad[] = {
        {"123", "\"123\" holds no word to look up"},
        {"*", "\"*\" holds no word to look up"},
        {"", "\"\" holds no word to look up"},
        {"lord,god", "\"lord,god\" is more than one word; give each word as its own argument"},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(ParseQuery(b.typed, query, problem)) << b.typed;
        EXPECT_EQ(problem, b.problem) << b.typed;
    }
}

// Matches tells whether a word answers the query; PassedBy tells whether the sorted word list has
// gone beyond the last word that could. A search may stop as soon as PassedBy holds, so a true
// result too early would lose matches.
TEST(FinderWordTest, PrefixesMatchTheirRunOfWordsAndArePassedByAfterIt) {
    // The fields are the typed text, the word looked up and the prefix flag. The two queries
    // differ in the flag to show that "god" does not take in "godly", while "go*" takes in every
    // word that begins with "go".
    Query go{"go*", "go", true}, god{"god", "god", false};
    EXPECT_TRUE(Matches(go, "go"));
    EXPECT_TRUE(Matches(go, "gospel"));
    EXPECT_FALSE(Matches(go, "g"));
    // "gospel" sorts after "go" but still begins with it, so plain sort order is not enough to end
    // a prefix search. "gp" is the first word here that both sorts later and lacks the prefix.
    EXPECT_FALSE(PassedBy(go, "gospel"));
    EXPECT_TRUE(PassedBy(go, "gp"));
    EXPECT_FALSE(PassedBy(god, "god"));
    EXPECT_TRUE(PassedBy(god, "godly"));  // a longer word sorts after its prefix
    EXPECT_FALSE(Matches(god, "godly"));
}

// Everything the reader hands over for `bytes`: the words, and the damage at the end if any.
struct Read {
    std::vector<std::string> words;
    // The status that ended the reading, kEnd or kDamaged in these tests; it is never kEntry once
    // ReadAll has returned.
    ReadStatus status;
    concordance::Damage damage;
};
// A template, so that the same loop runs over bytes in memory and over a file read in blocks, and
// the two results can be compared.
template <typename Source>
Read ReadAll(Source& source) {
    concordance::EntryReader reader(source);
    Read result;
    ConcordanceEntry entry;
    // The status is stored before it is tested, so the one that ends the loop is left in the
    // result. Words read before any damage are kept, which lets the tests count how far the reader
    // came.
    while ((result.status = reader.Next(entry)) == ReadStatus::kEntry) {
        result.words.push_back(entry.word);
    }
    result.damage = reader.damage();
    return result;
}
Read ReadBytes(const std::string& bytes) {
    MemoryReader source(bytes);
    return ReadAll(source);
}

// Every layout listed must be read to its end without damage: an empty file, one with a closing 0,
// one with repeated markers, and one whose first word has no marker before it.
TEST(FinderReaderTest, WellFormedFilesReadToTheirEnd) {
    const std::string ab = Entry("ab", {{2, 3, 16}});
    struct Case {
        const char* what;
        // A std::string and not a character pointer, because several cases hold a 0 byte, which
        // would end a C string. Where "\xff" stands before "abc", the two literals are joined with
        // + so that the letters a, b and c are not read as further hex digits.
        std::string bytes;
        std::vector<std::string> words;
    } cases[] = {
        {"empty file", "", {}},
        {"a single 0", std::string(1, '\0'), {}},
        {"as the merge writes", ab, {"ab"}},
        {"as zdconv writes, with a 0 behind", ab + '\0', {"ab"}},
        {"an empty concordance as zdconv writes it", std::string("\xff\0", 2), {}},
        {"several markers and none before the first word",
         std::string("ab\xfe\x01\x01\x01") + "\xff\xff" + "abc\xfe\x01\x01\x02",
         {"ab", "abc"}},
        {"prefix before the longer word",
         Entry("abc", {{1, 1, 1}}) + Entry("abcd", {{1, 1, 1}}) + Entry("abd", {{1, 1, 1}}),
         {"abc", "abcd", "abd"}},
    };
    for (const Case& c : cases) {
        Read read = ReadBytes(c.bytes);
        // The reason is printed on failure, since a good file taken for a damaged one is best
        // explained by the reader's own words.
        EXPECT_EQ(read.status, ReadStatus::kEnd) << c.what << ": " << read.damage.reason;
        EXPECT_EQ(read.words, c.words) << c.what;
    }
}

TEST(FinderReaderTest, DamageIsReportedWithTheOffsetWhereTheLayoutBreaks) {
    // The marker is at 0, the word at 1 to 3, its 254 at 4, and the references at 5 to 7 and 8 to
    // 10. A second entry therefore has its marker at 11 and its word at 12, the offsets that recur
    // below.
    const std::string god = Entry("god", {{1, 1, 1}, {1, 1, 2}});  // offsets 0 to 10
    struct Case {
        const char* what;
        std::string bytes;
        // How many whole entries must be handed over before the damage. It is 0 when "god" itself
        // is broken and 1 when the fault lies in what follows it.
        std::size_t entries_before;
        // For a file cut short this is its length, the place where the next byte was wanted: the
        // first 9 bytes of "god" give 9. For a wrong byte it is the offset of that byte, and for a
        // word out of order the offset where that word begins, 12 behind "god".
        std::uint64_t offset;
        const char* reason;
    } cases[] = {
        {"cut inside a reference", god.substr(0, 9), 0, 9,
         "the file ends inside a reference of \"god\""},
        {"cut inside the word", god.substr(0, 3), 0, 3,
         "the file ends inside the word that begins at offset 1"},
        {"cut behind the word's end", god.substr(0, 5), 0, 5,
         "the entry of \"god\" has no references"},
        {"cut behind a marker", god + "\xff", 1, 12,
         "the file ends after an entry marker, before any word"},
        {"word byte 0", god + std::string("\xffl\0rd\xfe\x01\x01\x01", 9), 1, 13,
         "byte 0 inside a word"},
        {"0 where a word begins", god + std::string("\xff\0", 2), 1, 12,
         "byte 0 where a word begins"},
        {"marker and 0 with more behind", std::string("\xff\0\0", 3), 0, 1,
         "byte 0 ends the data here, but the file goes on"},
        {"0 ending the data early", god + '\0' + Entry("lord", {{1, 1, 1}}), 1, 11,
         "byte 0 ends the data here, but the file goes on"},
        {"reference byte 0", god.substr(0, 9) + '\0' + god.substr(10), 0, 9,
         "byte 0 comes inside a reference of \"god\""},
        {"word end missing", std::string("\xffgod\x01\x01\x01") + Entry("lord", {{1, 1, 1}}), 0, 7,
         "an entry marker inside the word that begins at offset 1 (its 254 is missing)"},
        {"reference cut by a marker", god.substr(0, 10) + Entry("lord", {{1, 1, 1}}), 0, 10,
         "an entry marker comes inside a reference of \"god\""},
        {"254 among the references", god.substr(0, 9) + "\xfe" + god.substr(10), 0, 9,
         "byte 254 inside the references of \"god\""},
        {"empty word", god + "\xff\xfe\x01\x01\x01", 1, 12, "an entry without a word"},
        {"order broken", god + Entry("abc", {{1, 1, 1}}), 1, 12,
         "\"abc\" does not sort after \"god\" before it"},
        {"a word twice", god + god, 1, 12, "\"god\" does not sort after \"god\" before it"},
        {"unprintable bytes shown", god + Entry("a\x01", {{1, 1, 1}}), 1, 12,
         "\"a\\x01\" does not sort after \"god\" before it"},
    };
    for (const Case& c : cases) {
        Read read = ReadBytes(c.bytes);
        EXPECT_EQ(read.status, ReadStatus::kDamaged) << c.what;
        // The entry that holds the damage must not be handed over in part, so it is not counted
        // among the words.
        EXPECT_EQ(read.words.size(), c.entries_before) << c.what;
        EXPECT_EQ(read.damage.offset, c.offset) << c.what;
        EXPECT_EQ(read.damage.reason, c.reason) << c.what;
        // An error of 0 tells a broken layout from a failed read: here all the bytes could be read
        // and only their meaning was wrong.
        EXPECT_EQ(read.damage.read_error, 0) << c.what;
    }
}

// The file reader refills its buffer at every size from 1 byte up: the entries and the offsets
// it reports must not depend on where a block ends.
TEST(FinderReaderTest, FileBlocksOfAnySizeGiveTheSameEntriesAndOffsets) {
    testkit::TempDir dir;
    // Three good entries come first and damage comes last, so each block size is tested on the
    // words, on the offset and on the reason alike.
    std::string bytes = Entry("and", {{1, 1, 1}, {1, 2, 3}}) + Entry("god", {{1, 1, 1}}) +
                        Entry("lord", {{2, 3, 4}, {2, 5, 6}, {3, 1, 1}}) + "\xff" + "mo\0es\xfe";
    testkit::WriteFile(dir / "c.kjv", bytes);
    // Reading from memory involves no refills, so its result serves as the measure for every block
    // size.
    Read expected = ReadBytes(bytes);
    ASSERT_EQ(expected.status, ReadStatus::kDamaged);
    // The sizes run from one byte, where each separator and number arrives alone, to one more than
    // the file, where a single block holds everything with room left. Between them a block ends at
    // every offset of the file at least once.
    for (std::size_t size = 1; size <= bytes.size() + 1; ++size) {
        // Opened again for each size, so that every reading starts at the first byte.
        File file;
        ASSERT_EQ(file.OpenRead(dir / "c.kjv"), 0);
        BlockReader source(file, size);
        Read read = ReadAll(source);
        EXPECT_EQ(read.words, expected.words) << size;
        EXPECT_EQ(read.status, expected.status) << size;
        EXPECT_EQ(read.damage.offset, expected.damage.offset) << size;
        EXPECT_EQ(read.damage.reason, expected.damage.reason) << size;
    }
}

// Every entry the checked reader accepts is the entry ReadEntry gives at that place, on a good
// file cut at every length and with every byte replaced by each separator value; where the
// checked reader finds the end, ReadEntry finds it too.
TEST(FinderReaderTest, AcceptedEntriesAreThoseOfReadEntry) {
    // The entries take 7, 11 and 6 bytes and the closing 0 one more, 25 in all. "ab", "abc" and
    // "b" cover a word that extends the one before it as well as a plain step in the order.
    const std::string good = Entry("ab", {{1, 2, 3}}) + Entry("abc", {{1, 1, 1}, {2, 2, 2}}) +
                             Entry("b", {{3, 4, 5}}) + '\0';
    std::vector<std::string> files;
    // The limit is inclusive, so the empty file and the whole file are both among the 26 cuts.
    for (std::size_t n = 0; n <= good.size(); ++n) files.push_back(good.substr(0, n));
    for (std::size_t i = 0; i < good.size(); ++i) {
        // Besides the three separator values, 'a' and 1 put a letter where a number or separator
        // belongs and a number where a letter belongs. Five values at 25 places give 125 more
        // files.
        for (char value : {'\0', '\xfe', '\xff', 'a', '\x01'}) {
            files.push_back(good);
            files.back()[i] = value;
        }
    }
    for (const std::string& bytes : files) {
        // Each reader has its own source over the same bytes, as reading moves the source on. The
        // two advance in step, because ReadEntry is called once for every entry the checked reader
        // accepts.
        MemoryReader checked_source(bytes);
        concordance::EntryReader checked(checked_source);
        MemoryReader plain(bytes);
        ConcordanceEntry mine, theirs;
        ReadStatus status;
        while ((status = checked.Next(mine)) == ReadStatus::kEntry) {
            ASSERT_EQ(concordance::ReadEntry(plain, theirs), concordance::EntryStatus::kEntry)
                << Printable(bytes);
            EXPECT_EQ(mine.word, theirs.word) << Printable(bytes);
            EXPECT_EQ(mine.references, theirs.references) << Printable(bytes);
        }
        // After damage nothing more is compared: the checked reader may refuse what ReadEntry
        // would still accept, and only the accepted entries must agree.
        if (status == ReadStatus::kEnd) {
            EXPECT_EQ(concordance::ReadEntry(plain, theirs), concordance::EntryStatus::kEnd)
                << Printable(bytes);
        }
    }
}

// Runs a whole lookup over bytes in memory, from typed words to verses, with an empty exclusion
// list. Both results matter to the callers: the verses found and the status with which the reading
// ended.
SearchResult Find(const std::string& bytes, const std::vector<std::string>& words) {
    const settings::ExcludeList excluded;
    std::vector<Term> terms, none;
    for (const std::string& w : words) {
        Term term;
        std::string problem;
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and cannot stand
        // in a function that returns a result.
        EXPECT_TRUE(MakeTerm(w, false, nullptr, excluded, term, problem)) << problem;
        terms.push_back(std::move(term));
    }
    MemoryReader source(bytes);
    concordance::EntryReader reader(source);
    // With false in the combination, several terms must all occur in a verse, as the cases with
    // "and" and "god" below show.
    return Search(reader, terms, none, Combination{false, &excluded}, BookSet{});
}

TEST(FinderSearchTest, WordsIntersectPrefixesMergeAndTheReadingStopsPastTheLastWord) {
    // Damage behind "great": a lookup that reads no further than the first word past what it
    // asks for never meets it.
    std::string bytes = Entry("and", {{1, 1, 1}, {1, 1, 2}, {2, 1, 1}}) +
                        Entry("god", {{1, 1, 1}, {1, 1, 3}, {2, 1, 1}}) +
                        Entry("godly", {{1, 1, 2}}) + Entry("gospel", {{1, 1, 1}, {3, 1, 1}}) +
                        Entry("great", {{1, 1, 1}}) + "\xff" + std::string("gr\0at", 5);
    struct Case {
        // For "go*" the lists of "god", "godly" and "gospel" are merged, and 1 1 1, which stands
        // in two of them, comes out once. With "and" added, only the merged verses that "and" also
        // has remain: 1 1 1, 1 1 2 and 2 1 1.
        std::vector<std::string> words;
        std::vector<Verse> verses;
    } cases[] = {
        {{"god"}, {{1, 1, 1}, {1, 1, 3}, {2, 1, 1}}},
        {{"GOD'S"}, {{1, 1, 1}, {1, 1, 3}, {2, 1, 1}}},
        {{"and", "god"}, {{1, 1, 1}, {2, 1, 1}}},
        {{"god", "and"}, {{1, 1, 1}, {2, 1, 1}}},
        {{"go*"}, {{1, 1, 1}, {1, 1, 2}, {1, 1, 3}, {2, 1, 1}, {3, 1, 1}}},
        {{"go*", "and"}, {{1, 1, 1}, {1, 1, 2}, {2, 1, 1}}},
        {{"ab"}, {}},
        {{"godl"}, {}},
    };
    for (const Case& c : cases) {
        SearchResult found = Find(bytes, c.words);
        // kEnd here shows that the search stopped in time. For "go*" the word "great" already ends
        // it, and for "ab", which is not in the file, "and" does.
        EXPECT_EQ(found.status, ReadStatus::kEnd) << c.words[0];
        EXPECT_EQ(found.verses, c.verses) << c.words[0];
    }
    // A word behind the damage cannot be looked up without reading through it.
    EXPECT_EQ(Find(bytes, {"lord"}).status, ReadStatus::kDamaged);
    // Finding "and" early does not help: the second word sorts behind the damage, so the reading
    // must go on into it.
    EXPECT_EQ(Find(bytes, {"and", "lord"}).status, ReadStatus::kDamaged);
}

TEST(FinderOutputTest, LabelsUseTheBookListAndDumpLinesListEveryReference) {
    // The list is shared and its books count from 1. The test fills in just the entries it needs,
    // and with a count of 3 any higher book number lies outside the list.
    BookList.BookCount = 3;
    BookList.BookFile[1] = "GEN.TXT";
    BookList.BookAbbrev[1] = "GE";
    BookList.BookFile[2] = "EXODUS.TXT";
    BookList.BookAbbrev[2] = "";
    EXPECT_EQ(VerseLabel({1, 1, 1}), "GE 1:1");
    // Book 2 has an empty abbreviation, so its file name takes that place.
    EXPECT_EQ(VerseLabel({2, 20, 153}), "EXODUS.TXT 20:153");
    // Book 70 is not in the list, yet the label still shows its number, so a reference to an
    // unknown book can be printed.
    EXPECT_EQ(VerseLabel({70, 3, 4}), "#70 3:4");
    EXPECT_EQ(VerseLabel({1, 255, 0}), "GE 255:0");
    // The references are raw bytes, three to a verse, so six bytes make two references.
    ConcordanceEntry entry{"lord", std::string("\x01\x02\x03\x02\x01\x01", 6)};
    EXPECT_EQ(DumpLine(entry), "lord\tGE 2:3, EXODUS.TXT 1:1");
    // The tab parts the word from its references in a dump line, so a tab inside the word must be
    // written as an escape or the line could not be split again.
    ConcordanceEntry converted{"a\tb\xb0", std::string("\x01\x01\x01", 3)};
    EXPECT_EQ(DumpLine(converted), "a\\x09b\\xb0\tGE 1:1");
    EXPECT_EQ(CountLine(0), "0 verses");
    EXPECT_EQ(CountLine(1), "1 verse");
    EXPECT_EQ(CountLine(7000), "7000 verses");
}

TEST(FinderOutputTest, BarChartFitsTheWidthWithTheLongestBarForTheMost) {
    std::vector<ChartRow> rows = {{"GE", 10}, {"LEV", 5}, {"JOEL", 1}, {"X", 0}};
    // 30 columns: label 4, blank, count 2, blank: 22 for the bar.
    std::vector<std::string> expected = {
        "GE   10 ######################",
        "LEV   5 ###########",
        "JOEL  1 ##",
        "X     0",
    };
    // The largest count gets all 22 columns and the others their share: 5 of 10 gives 11, and 1 of
    // 10 gives 2.2, drawn as 2. A count of 0 has no bar, and its line ends without a blank.
    EXPECT_EQ(BarChart(rows, 30), expected);
    // Too narrow for any bar: one column each, never none for a count above 0.
    std::vector<std::string> narrow = {"GE   10 #", "LEV   5 #", "JOEL  1 #", "X     0"};
    // Label, count and blanks alone take 8 columns, so at width 5 the lines run past the limit
    // rather than lose a bar.
    EXPECT_EQ(BarChart(rows, 5), narrow);
    // Rounding never gives a bar longer than the width.
    for (int width = 10; width <= 120; ++width) {
        // With counts of 3, 2 and 1 the shorter bars are thirds of the longest, so most widths
        // call for rounding. Label, count and blanks take 4 columns, which leaves 6 for the bar
        // even at width 10.
        for (const std::string& line : BarChart({{"A", 3}, {"B", 2}, {"C", 1}}, width)) {
            EXPECT_LE(line.size(), static_cast<std::size_t>(width)) << line;
        }
    }
}

TEST(FinderOutputTest, WidthComesFromColumnsThenTheTerminalThenEighty) {
    struct Case {
        // The text of the COLUMNS setting, or null when there is none. Just a whole number above 0
        // that is not too large counts; "", "abc", "0", "-5" and "99999999999" are passed over for
        // the terminal's width.
        const char* columns;
        // The width the terminal reports, with 0 for no answer, which leads to 80.
        int terminal;
        int width;
    } cases[] = {
        {"100", 50, 100}, {"", 50, 50},  {nullptr, 132, 132}, {"abc", 0, 80},
        {"0", 70, 70},    {"-5", 0, 80}, {nullptr, 0, 80},    {"99999999999", 0, 80},
    };
    for (const Case& c : cases) {
        // A null pointer must not be streamed as text, so the message names it instead.
        EXPECT_EQ(OutputWidth(c.columns, c.terminal), c.width) << (c.columns ? c.columns : "null");
    }
}

TEST(FinderVerseTextTest, MarkersLocateTheVersesAndTheirTextIsOneLine) {
    std::string book =
        "\x1f"
        "abcd1:1 In the beginning\r\n  God created.\r\n"
        "\x1f"
        "abcd1:2 And the earth\x1a was\twithout form.\r\n"
        "\x1f"
        "abcd300:5 Chapter three hundred is byte 44.\r\n"
        "\x1f"
        "abcd1:1 A second 1:1 is not taken.\r\n"
        "\x1f"
        "abcd2:1 Last verse, no line end";
    // Each entry holds the chapter and verse asked for, then the text and the found flag that the
    // call fills in. Verse 1:3 is not in the book. Chapter 44 stands for the label 300:5, since
    // one byte keeps 300 - 256 = 44.
    std::vector<VerseText> wanted = {{1, 1, {}, false},
                                     {1, 2, {}, false},
                                     {1, 3, {}, false},
                                     {2, 1, {}, false},
                                     {44, 5, {}, false}};
    MemoryReader source(book);
    CollectVerseTexts(source, wanted);
    // The line end and the two blanks behind it become one blank. The text also shows that the
    // first 1:1 is kept and the later one does not replace it.
    EXPECT_EQ(wanted[0].text, "In the beginning God created.");
    // The byte 1a leaves no trace in the text, and the tab becomes a blank.
    EXPECT_EQ(wanted[1].text, "And the earth was without form.");
    EXPECT_FALSE(wanted[2].found);
    // No marker and no line end follow this verse, so the end of the input must close it.
    EXPECT_EQ(wanted[3].text, "Last verse, no line end");
    EXPECT_EQ(wanted[4].text, "Chapter three hundred is byte 44.");
    for (int i : {0, 1, 3, 4}) EXPECT_TRUE(wanted[i].found) << i;
}

}  // namespace
}  // namespace zd::finder

// ReadEntry, WriteEntry and the order of words and references.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "concordance/reader.h"
#include "concordance/record.h"
#include "concordance/writer.h"
#include "platform/block_reader.h"
#include "platform/file.h"
#include "testkit.h"

namespace zd::concordance {

using platform::BlockReader;
using platform::File;
using platform::MemoryReader;

namespace {

using testkit::TempDir;

// Takes numbers so that a test can place any byte value, 0, 254 and 255 included. A zero becomes
// an ordinary byte of the string, where a plain literal converted to std::string would end at it.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// A source without Buffered(), so that ReadEntry takes its byte-by-byte path.
class ByteOnly {
  public:
    explicit ByteOnly(std::string_view bytes) : source_(bytes) {}
    int Get() { return source_.Get(); }
    int Peek() { return source_.Peek(); }

  private:
    MemoryReader source_;
};
// Keeps the two paths apart at compile time: if ByteOnly ever met the concept, the "byte path"
// runs below would silently repeat the block path.
static_assert(!BlockByteSource<ByteOnly> && BlockByteSource<MemoryReader> &&
              BlockByteSource<BlockReader>);

// Every entry of `bytes`, read through a source of type S.
template <typename S = MemoryReader>
std::vector<ConcordanceEntry> ReadAll(const std::string& bytes) {
    S source(bytes);
    std::vector<ConcordanceEntry> entries;
    // One object serves every call, so ReadEntry has to replace both fields and not append to
    // them. EndsInsideTheWord shows it: "bc" must come back with no references although "a" before
    // it left 1, 1, 1 there.
    ConcordanceEntry entry;
    while (ReadEntry(source, entry) == EntryStatus::kEntry) entries.push_back(entry);
    // Once ended, the data stays ended.
    EXPECT_EQ(ReadEntry(source, entry), EntryStatus::kEnd);
    return entries;
}

struct ReadCase {
    const char* name;
    std::string bytes;
    std::vector<ConcordanceEntry> expected;
};
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadCase. A failure then prints the case name and not the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadEntryTest : public ::testing::TestWithParam<ReadCase> {};

void ExpectEntries(const std::vector<ConcordanceEntry>& got,
                   const std::vector<ConcordanceEntry>& expected, const char* path) {
    // Guards the indexing of `expected` below. An ASSERT leaves only this function, so the caller
    // goes on to its next path even after a mismatch.
    ASSERT_EQ(got.size(), expected.size()) << path;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].word, expected[i].word) << path << " entry " << i;
        EXPECT_EQ(got[i].references, expected[i].references) << path << " entry " << i;
    }
}

TEST_P(ReadEntryTest, GivesTheEntries) {
    const ReadCase& c = GetParam();
    ExpectEntries(ReadAll<MemoryReader>(c.bytes), c.expected, "block path");
    ExpectEntries(ReadAll<ByteOnly>(c.bytes), c.expected, "byte path");
    // From a file in blocks of 3 bytes, so that every field meets a block boundary.
    TempDir dir;
    testkit::WriteFile(dir / "C.KJV", c.bytes);
    File file;
    ASSERT_EQ(file.OpenRead(dir / "C.KJV"), 0);
    // kAb, for one, is split as 255 97 98, then 254 2 3, then 16: the word end opens a block and
    // the reference is cut in two.
    BlockReader source(file, 3);
    std::vector<ConcordanceEntry> got;
    ConcordanceEntry entry;
    while (ReadEntry(source, entry) == EntryStatus::kEntry) got.push_back(entry);
    ExpectEntries(got, c.expected, "file blocks of 3");
}

// The smallest whole entry: marker 255, the word "ab", 254 behind the word, then one reference as
// book 2, chapter 3, verse 16. The WriteEntry test compares with the same bytes, which holds
// reader and writer to one layout.
const std::string kAb = Bytes({255, 97, 98, 254, 2, 3, 16});

// Damaged ends still give an entry: a word without its 254 comes back with empty references, and a
// cut reference keeps its two bytes. The length of `references` is therefore not sure to be a
// multiple of 3. The names also become test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ReadEntryTest,
    ::testing::Values(
        ReadCase{"MergeWritten", kAb, {{"ab", Bytes({2, 3, 16})}}},
        ReadCase{"ConverterWrittenWithTrailingZero", kAb + Bytes({0}), {{"ab", Bytes({2, 3, 16})}}},
        ReadCase{"ZeroEndsTheDataWhateverFollows",
                 kAb + Bytes({0, 255, 99, 254, 1, 1, 1}),
                 {{"ab", Bytes({2, 3, 16})}}},
        ReadCase{"EmptyFile", "", {}}, ReadCase{"SingleZero", Bytes({0}), {}},
        ReadCase{"OnlyMarkers", Bytes({255, 255}), {}},
        ReadCase{"SeveralMarkersSkipped",
                 Bytes({255, 255, 255, 97, 254, 1, 2, 3, 255, 255, 98, 254, 4, 5, 6}),
                 {{"a", Bytes({1, 2, 3})}, {"b", Bytes({4, 5, 6})}}},
        ReadCase{"NoMarkerBeforeTheFirstEntry",
                 Bytes({97, 254, 1, 2, 3, 255, 98, 254, 4, 5, 6}),
                 {{"a", Bytes({1, 2, 3})}, {"b", Bytes({4, 5, 6})}}},
        ReadCase{"EndsInsideTheWord",
                 Bytes({255, 97, 254, 1, 1, 1, 255, 98, 99}),
                 {{"a", Bytes({1, 1, 1})}, {"bc", ""}}},
        ReadCase{"LastReferenceCutShort",
                 Bytes({255, 97, 254, 1, 1, 1, 2, 2}),
                 {{"a", Bytes({1, 1, 1, 2, 2})}}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(ReadEntry, LastEntryRunsToTheLastByteWhateverItsSize) {
    // 20,000 references: far more than any block, all of them belong to the last entry.
    std::string refs;
    // Gives ascending, distinct references without a 0, 254 or 255 in them: i = 12345 becomes 7,
    // 4, 46.
    for (int i = 0; i < 20000; ++i) refs += Bytes({1 + i / 2000, 1 + (i / 100) % 20, 1 + i % 100});
    std::string file = Bytes({255, 97, 254, 1, 1, 1, 255, 122, 254}) + refs;
    std::vector<ConcordanceEntry> got = ReadAll(file);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].word, "z");
    EXPECT_EQ(got[1].references, refs);
}

TEST(ReadEntry, ReadsAFileThroughABlockReaderAcrossBlocks) {
    // Entries straddle the reader's 7-byte blocks; the result equals reading from memory.
    std::string bytes;
    // Words of 1 to 7 letters with two references make entries of 9 to 15 bytes, so none fits into
    // one block. The letters start again at 'a' after 'z', which ReadEntry must accept, as it is
    // not the one to check the order.
    for (int w = 0; w < 50; ++w) {
        ConcordanceEntry e{std::string(1 + w % 7, static_cast<char>('a' + w % 26)),
                           Bytes({1 + w, 2, 3, 1 + w, 4, 5})};
        AppendEntry(bytes, e);
    }
    TempDir dir;
    testkit::WriteFile(dir / "C.KJV", bytes);
    File file;
    ASSERT_EQ(file.OpenRead(dir / "C.KJV"), 0);
    BlockReader reader(file, 7);
    std::vector<ConcordanceEntry> expected = ReadAll(bytes);
    ConcordanceEntry entry;
    for (const ConcordanceEntry& want : expected) {
        ASSERT_EQ(ReadEntry(reader, entry), EntryStatus::kEntry);
        EXPECT_EQ(entry.word, want.word);
        EXPECT_EQ(entry.references, want.references);
    }
    EXPECT_EQ(ReadEntry(reader, entry), EntryStatus::kEnd);
    // The loop runs over what the memory read gave, so without this count two equally short
    // results would pass.
    EXPECT_EQ(expected.size(), 50u);
}

template <typename S>
void ExpectLimits() {
    // "ab", 254 and 3 references: 2 + 1 + 9 = 12 bytes as the merge holds it.
    std::string bytes = Bytes({255, 97, 98, 254, 1, 1, 1, 1, 1, 2, 1, 1, 3, 255, 99, 254, 1, 1, 1});
    ConcordanceEntry entry;
    // Each limit gets a fresh source, because a read uses up its bytes. The leading 255 does not
    // count towards the 12.
    S exact(bytes);
    EXPECT_EQ(ReadEntry(exact, entry, 12), EntryStatus::kEntry);
    EXPECT_EQ(entry.references.size(), 9u);
    S over(bytes);
    EXPECT_EQ(ReadEntry(over, entry, 11), EntryStatus::kTooLong);
    // The two letters just fit, and the 254 behind them is the byte too many.
    S word_end_over(bytes);
    EXPECT_EQ(ReadEntry(word_end_over, entry, 2), EntryStatus::kTooLong);
    // Here the second letter already passes the limit.
    S word_over(bytes);
    EXPECT_EQ(ReadEntry(word_over, entry, 1), EntryStatus::kTooLong);
}

TEST(ReadEntry, LimitCountsWordEndAndReferences) {
    ExpectLimits<MemoryReader>();
    ExpectLimits<ByteOnly>();
}

TEST(Order, WordsCompareAsUnsignedBytesWithPrefixFirst) {
    const char* ascending[] = {"ab", "abc", "abcd", "abd", "b"};
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        EXPECT_LT(CompareWords(ascending[i], ascending[i + 1]), 0) << ascending[i];
        EXPECT_GT(CompareWords(ascending[i + 1], ascending[i]), 0) << ascending[i];
    }
    EXPECT_EQ(CompareWords("abc", "abc"), 0);
    // ModelVerify in the verification test leans on this: its three previous words start empty,
    // and no first word may compare below them.
    EXPECT_LT(CompareWords("", "a"), 0);
    // A byte above 127 is greater than every ASCII letter, not negative.
    EXPECT_LT(CompareWords("z", "\xe9"), 0);
    EXPECT_TRUE(WordLess("apple", "applesauce"));
    EXPECT_FALSE(WordLess("applesauce", "apple"));
}

TEST(Order, ReferencesCompareBookThenChapterThenVerse) {
    // Each step raises one field while a later one may fall: b to c goes up a chapter though the
    // verse drops from 4 to 1. The 200 would be negative as a signed byte and sort before 6.
    const std::uint8_t a[] = {1, 5, 3}, b[] = {1, 5, 4}, c[] = {1, 6, 1}, d[] = {2, 1, 1},
                       high[] = {1, 200, 1};
    EXPECT_LT(CompareReferences(a, b), 0);
    EXPECT_LT(CompareReferences(b, c), 0);
    EXPECT_LT(CompareReferences(c, d), 0);
    EXPECT_LT(CompareReferences(c, high), 0);
    EXPECT_EQ(CompareReferences(a, a), 0);
}

TEST(WriteEntry, WritesTheSevenBytesOfTheAbExample) {
    TempDir dir;
    File file;
    ASSERT_EQ(file.Create(dir / "OUT"), 0);
    WriteResult r = WriteEntry(file, {"ab", Bytes({2, 3, 16})});
    EXPECT_TRUE(r.ok());
    ASSERT_EQ(file.Close(), 0);
    EXPECT_EQ(testkit::ReadFile(dir / "OUT"), kAb);
}

TEST(ConcordanceWriter, GivesTheSameBytesAsSingleWritesForAnyBufferSize) {
    std::vector<ConcordanceEntry> entries;
    std::string expected;
    for (int w = 0; w < 300; ++w) {
        // Entries run from 6 to 33 bytes, so the buffers of 1 and 5 are smaller than any of them,
        // while the largest holds the whole output. The reference bytes stay within 1 to 253,
        // clear of the markers.
        entries.push_back({std::string(1 + w % 16, static_cast<char>('a' + w % 26)),
                           std::string(3 * (1 + w % 5), static_cast<char>(1 + w % 253))});
        AppendEntry(expected, entries.back());
    }
    for (std::size_t size : {1u, 5u, 64u, 4096u, 1u << 20}) {
        TempDir dir;
        File file;
        ASSERT_EQ(file.Create(dir / "OUT"), 0);
        ConcordanceWriter writer(file, size);
        for (const ConcordanceEntry& e : entries) ASSERT_TRUE(writer.WriteEntry(e).ok());
        // Must come before the total and the file are checked, since the last entries may still be
        // in the buffer.
        ASSERT_TRUE(writer.Flush().ok());
        EXPECT_EQ(writer.total(), expected.size());
        ASSERT_EQ(file.Close(), 0);
        EXPECT_EQ(testkit::ReadFile(dir / "OUT"), expected) << "buffer " << size;
    }
}

TEST(ConcordanceWriter, AFullDiskIsReportedAsFullNotAsAnError) {
    TempDir dir;
    testkit::MakeDir(dir / "disk");
    // Both variables have to be set before the Create below, which names drive Q.
    setenv("ZANDORE_DRIVE_Q", (dir / "disk").c_str(), 1);
    setenv("ZANDORE_DISK_SIZE_Q", "100", 1);
    File file;
    ASSERT_EQ(file.Create("Q:OUT"), 0);
    ConcordanceWriter writer(file, 64);
    WriteResult last;
    // An entry takes 1 + 4 + 1 + 3 = 9 bytes, so 11 of them (99 bytes) fit into the 100 and 20
    // cannot. The loop stops at the first failure to keep that result for the checks.
    for (int i = 0; i < 20 && last.ok(); ++i) last = writer.WriteEntry({"word", Bytes({1, 2, 3})});
    // Needed only if the buffer took everything so far; after a failure it would overwrite the
    // result.
    if (last.ok()) last = writer.Flush();
    EXPECT_TRUE(last.full);
    EXPECT_EQ(last.error, 0);
    // The environment belongs to the whole process, so later tests would otherwise still see the
    // small drive.
    unsetenv("ZANDORE_DISK_SIZE_Q");
    unsetenv("ZANDORE_DRIVE_Q");
}

}  // namespace
}  // namespace zd::concordance

namespace zd::concordance {
namespace {

// The first damage each reader finds in `bytes`, as "offset: reason", or "sound".
std::string CheckingReaderSays(std::string_view bytes) {
    MemoryReader source(bytes);
    EntryReader<MemoryReader> reader(source);
    ConcordanceEntry entry;
    ReadStatus status;
    while ((status = reader.Next(entry)) == ReadStatus::kEntry) {
    }
    if (status == ReadStatus::kEnd) return "sound";
    return std::to_string(reader.damage().offset) + ": " + reader.damage().reason;
}
// As the merge reads a master it has not written: ReadEntry with the entry buffer's limit, each
// entry checked as it comes. An entry past the limit is the merge's own stop ("too long").
std::string MergeCheckSays(std::string_view bytes) {
    MemoryReader source(bytes);
    LayoutCheck check;
    ConcordanceEntry entry;
    for (;;) {
        check.Begin(source);
        EntryStatus status = ReadEntry(source, entry, kEntryBufferSize);
        if (status == EntryStatus::kTooLong) return "too long";
        if (std::optional<Damage> damage =
                check.After(source, status, entry.word, entry.references)) {
            return std::to_string(damage->offset) + ": " + damage->reason;
        }
        if (status == EntryStatus::kEnd) return "sound";
    }
}

// Every byte of a small master set to each separator and to a letter in turn, and the master
// cut at every length: both readers find the same first damage, at the same offset, in the same
// words (the merge's stop on an entry past the limit aside, which the limit case below shows).
// The record's checksum is XXH64 with seed 0: the values `xxhsum -H64` prints for these bytes,
// whether they are added at once or in pieces that straddle its 32-byte stripes.
TEST(Checksum, IsXxh64AsXxhsumPrintsIt) {
    std::string hundred;
    for (int i = 0; i < 10; ++i) hundred += "0123456789";
    const struct {
        std::string bytes;
        std::uint64_t xxh64;
    } cases[] = {
        {"", 0xef46db3751d8e999ull},
        {"a", 0xd24ec4f1a98c6e5bull},
        {"abc", 0x44bc2cf5ad770999ull},
        {"The quick brown fox jumps over the lazy dog", 0x0b242d361fda71bcull},
        {hundred, 0xf80e7b96315afffaull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        for (std::size_t piece :
             {std::size_t{1}, std::size_t{7}, std::size_t{33}, c.bytes.size()}) {
            Checksum sum;
            for (std::size_t at = 0; at < c.bytes.size(); at += piece) {
                sum.Add(std::string_view(c.bytes).substr(at, piece));
            }
            EXPECT_EQ(sum.Value(), c.xxh64) << "in pieces of " << piece;
            EXPECT_EQ(sum.size(), c.bytes.size());
        }
    }
}

TEST(OneSetOfRules, TheMergesCheckAndTheCheckingReaderFindTheSameDamage) {
    std::string good;
    const char* words[] = {"a", "abc", "abcd", "god", "lord", "zion"};
    int n = 0;
    for (const char* w : words) {
        good += '\xff' + std::string(w) + '\xfe';
        for (int r = 0; r <= n % 3; ++r) good += Bytes({2, 1 + n, 1 + 2 * r});
        ++n;
    }
    std::vector<std::string> files = {good, good + '\0', Bytes({255, 0})};
    for (std::size_t i = 0; i < good.size(); ++i) {
        for (int b : {0, 1, 97, 122, 254, 255}) {
            std::string f = good;
            f[i] = static_cast<char>(b);
            files.push_back(f);
        }
        files.push_back(good.substr(0, i));
        files.push_back(good.substr(0, i) + '\0');
    }
    int damaged = 0;
    for (const std::string& f : files) {
        const std::string said = CheckingReaderSays(f);
        EXPECT_EQ(MergeCheckSays(f), said) << Printable(f);
        damaged += said != "sound";
    }
    EXPECT_GT(damaged, static_cast<int>(files.size() / 2));

    std::string big = Bytes({255, 'a', 254});
    for (int k = 0; k < 11000; ++k) big += Bytes({1 + k / 10000, 1 + k / 100 % 100, 1 + k % 100});
    EXPECT_EQ(MergeCheckSays(big), "too long");
    EXPECT_EQ(CheckingReaderSays(big),
              "1: the entry of \"a\" is longer than 32761 bytes, the most the layout holds");
    EXPECT_EQ(CheckingReaderSays(Bytes({255}) + std::string(40000, 'a')),
              "1: a word longer than 32761 bytes: its 254 is missing");
}

// Entries of many references and long words, so that the checks of whole runs of bytes (sixteen
// at a time, five pairs of references at a time) are reached: every reference in turn put out of
// order by each byte, made the one before it, or given a separator; every word byte made a
// separator. Both readers find the same first damage.
TEST(OneSetOfRules, LongEntriesAreCheckedAtEveryReferenceAndWordByte) {
    std::string good;
    std::vector<std::size_t> refs_at, words_at;
    const std::string words[] = {
        "abcdefghijklmnopqrstu", "abcdefghijklmnopqrstv", "b", "bb", "bc", "bd", "be", "bf"};
    // Entries of 2 to 6 references are tested in one step of five pairs, longer ones in several.
    int counts[] = {40, 7, 1, 2, 5, 6, 3, 23};
    for (int e = 0; e < 8; ++e) {
        good += '\xff';
        for (std::size_t c = 0; c < words[e].size(); ++c) words_at.push_back(good.size() + c);
        good += words[e] + '\xfe';
        for (int r = 0; r < counts[e]; ++r) {
            refs_at.push_back(good.size());
            good += Bytes({1 + r / 20, 1 + r % 20 * 3, 100 + r % 7});
        }
    }
    ASSERT_EQ(CheckingReaderSays(good), "sound");
    std::vector<std::string> files;
    for (std::size_t at : refs_at) {
        for (int b = 0; b < 3; ++b) {
            for (int change : {-1, 1, 0}) {
                std::string f = good;
                f[at + b] = static_cast<char>(static_cast<std::uint8_t>(f[at + b]) + change);
                if (change == 0) f[at + b] = '\0';
                files.push_back(f);
            }
            std::string separator = good;
            separator[at + b] = '\xfe';
            files.push_back(separator);
        }
        if (at >= 3 && static_cast<std::uint8_t>(good[at - 1]) != 254) {
            std::string twice = good;
            twice.replace(at, 3, good.substr(at - 3, 3));
            files.push_back(twice);
        }
    }
    for (std::size_t at : words_at) {
        for (char b : {'\0', '\xfe', '\xff'}) {
            std::string f = good;
            f[at] = b;
            files.push_back(f);
        }
    }
    int damaged = 0;
    for (const std::string& f : files) {
        const std::string said = CheckingReaderSays(f);
        EXPECT_EQ(MergeCheckSays(f), said) << Printable(f);
        damaged += said != "sound";
    }
    EXPECT_GT(damaged, static_cast<int>(files.size() * 2 / 3));
}

}  // namespace
}  // namespace zd::concordance

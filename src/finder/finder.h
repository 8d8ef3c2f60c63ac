// zdfind's library: looking words up in the master concordance, reading verse texts from the
// book files, and the plain-line output forms (verse list, bar chart, dump).
//
// The master file is read front to back through a block buffer and never loaded whole; since
// its entries ascend, a lookup stops at the first word past everything it asks for. Every entry
// read is checked against the layout, so a damaged file is reported with the offset where the
// layout breaks instead of being misread.
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "builder/concordance_file.h"
#include "platform/file.h"

namespace zd::finder {

// ---- Words as the user types them -------------------------------------------------------

// One word (or WORD* prefix) of the command line, in the form the build records words.
struct Query {
    std::string typed;  // the argument as given
    std::string word;   // lower case, at most 16 characters, a trailing 's removed
    bool prefix = false;
};

// Applies the scanner's word rules to `text`: leading blanks skipped; letters lowered;
// an apostrophe followed by s dropped with the s, one followed by a blank or the end dropped,
// any other kept; other printable bytes passed over; a blank or one of ! , . : ; ? ) - ends the
// word; the result cut to 16 characters. `rest` receives what follows the word's end.
std::string RecordedWord(std::string_view text, std::string_view* rest = nullptr);

// Turns one argument into a Query; a trailing '*' makes it a prefix. False with `problem` set
// when the argument holds no letters to look up, or more than one word.
bool ParseQuery(std::string_view argument, Query& query, std::string& problem);

// ---- References -------------------------------------------------------------------------

struct Verse {
    std::uint8_t book = 0, chapter = 0, verse = 0;
    auto operator<=>(const Verse&) const = default;
};

// Appends the references of `bytes` (three per verse, a partial tail ignored) to `out`.
void AppendVerses(std::string_view bytes, std::vector<Verse>& out);

// Sorts and drops repeats.
void Normalise(std::vector<Verse>& verses);

// The verses present in both (each sorted, without repeats).
std::vector<Verse> Intersect(const std::vector<Verse>& a, const std::vector<Verse>& b);

// ---- Reading the master file ------------------------------------------------------------

// A ByteSource over an open file that knows the offset of the next byte and keeps the DOS
// error of a failed read (which ends the data, so the caller must look at error()).
class FileSource {
public:
    explicit FileSource(File& file, std::size_t buffer_size = 64 * 1024);
    int Get() { return pos_ < end_ || Fill() ? buffer_[pos_++] : -1; }
    int Peek() { return pos_ < end_ || Fill() ? buffer_[pos_] : -1; }
    std::uint64_t offset() const { return base_ + pos_; }
    int error() const { return error_; }

private:
    bool Fill();
    File& file_;
    std::vector<unsigned char> buffer_;
    std::size_t pos_ = 0, end_ = 0;
    std::uint64_t base_ = 0;  // file offset of buffer_[0]
    int error_ = 0;
    bool done_ = false;
};

// Bytes in memory as the same kind of source (tests, fixtures).
class BytesSource {
public:
    explicit BytesSource(std::string_view bytes) : bytes_(bytes) {}
    int Get() { return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_++]) : -1; }
    int Peek() const {
        return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_]) : -1;
    }
    std::uint64_t offset() const { return pos_; }
    int error() const { return 0; }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

template <typename S>
concept OffsetSource = ByteSource<S> && requires(const S s) {
    { s.offset() } -> std::convertible_to<std::uint64_t>;
    { s.error() } -> std::convertible_to<int>;
};

// Where and how the layout breaks; `offset` counts bytes from the start of the file.
struct Damage {
    std::uint64_t offset = 0;
    std::string reason;
    int read_error = 0;  // a DOS error number when a read failed rather than the layout
};

enum class ReadStatus { kEntry, kEnd, kDamaged };

// No entry written by this system comes near this; a file without separators could otherwise
// make one "entry" of its whole size.
inline constexpr std::size_t kMaxEntryBytes = 16 * 1024 * 1024;

// A checked view of a word for messages: printable bytes as they are, others as \xNN.
std::string Printable(std::string_view word);
// The same in double quotes.
std::string Quoted(std::string_view word);

// Reads entries one after another with ReadEntry and checks each against the layout: a word of
// 1 or more bytes, none of them 0, 254 or 255, closed by 254; at least one reference, every
// reference whole (three bytes of 1 to 253); words strictly ascending; a 0 byte ending the data
// only as the file's last byte. The first break is reported as Damage and ends the reading.
// References are not tested for order (the verification pass never did; lookups sort them).
template <OffsetSource Source>
class EntryReader {
public:
    explicit EntryReader(Source& source) : source_(source) {}

    ReadStatus Next(ConcordanceEntry& entry);
    const Damage& damage() const { return damage_; }
    // Offset of the entry last returned: its first marker, or its word when it has none.
    std::uint64_t entry_offset() const { return entry_offset_; }

private:
    ReadStatus Fail(std::uint64_t offset, std::string reason) {
        damage_ = {offset, std::move(reason), 0};
        return ReadStatus::kDamaged;
    }
    ReadStatus EndOrReadError();

    Source& source_;
    Damage damage_;
    std::string previous_;
    bool have_previous_ = false;
    std::uint64_t entry_offset_ = 0;
};

template <OffsetSource Source>
ReadStatus EntryReader<Source>::EndOrReadError() {
    if (source_.error() != 0) {
        damage_ = {source_.offset(), "the file cannot be read on", source_.error()};
        return ReadStatus::kDamaged;
    }
    return ReadStatus::kEnd;
}

template <OffsetSource Source>
ReadStatus EntryReader<Source>::Next(ConcordanceEntry& entry) {
    entry_offset_ = source_.offset();
    // The markers are skipped here rather than inside ReadEntry, so that the word's own offset
    // is known and every later offset can be worked out from what ReadEntry consumed.
    while (source_.Peek() == kEntryMarker) source_.Get();
    const std::uint64_t word_start = source_.offset();
    int first = source_.Peek();
    if (first < 0) {
        if (word_start > entry_offset_) {
            return Fail(word_start, "the file ends after an entry marker, before any word");
        }
        return EndOrReadError();
    }
    if (first == kDataEnd) {
        if (word_start > entry_offset_) return Fail(word_start, "byte 0 where a word begins");
        source_.Get();
        // zdconv ends its files with one 0; anything behind it would be silently lost data.
        if (source_.Peek() >= 0) {
            return Fail(word_start, "byte 0 ends the data here, but the file goes on");
        }
        return EndOrReadError();
    }

    EntryStatus status = ReadEntry(source_, entry, kMaxEntryBytes);
    if (status == EntryStatus::kTooLong) {
        return Fail(word_start, "an entry longer than " + std::to_string(kMaxEntryBytes) +
                                    " bytes: the separators are missing");
    }
    if (source_.error() != 0) return EndOrReadError();
    const std::uint64_t end = source_.offset();
    const std::string& word = entry.word;
    const std::string& refs = entry.references;
    // ReadEntry ends a word only at 254, so any 0 or 255 before it is inside the word.
    for (std::size_t i = 0; i < word.size(); ++i) {
        auto byte = static_cast<unsigned char>(word[i]);
        if (byte == kDataEnd) return Fail(word_start + i, "byte 0 inside a word");
        if (byte == kEntryMarker) {
            return Fail(word_start + i,
                        "an entry marker inside the word that begins at offset " +
                            std::to_string(word_start) + " (its 254 is missing)");
        }
    }
    const bool word_closed = end - word_start == word.size() + 1 + refs.size();
    if (!word_closed) {
        return Fail(end, "the file ends inside the word that begins at offset " +
                             std::to_string(word_start));
    }
    if (word.empty()) return Fail(word_start, "an entry without a word");
    const std::uint64_t refs_start = word_start + word.size() + 1;
    const std::string shown = Quoted(word);
    if (refs.empty()) return Fail(refs_start, "the entry of " + shown + " has no references");
    for (std::size_t i = 0; i < refs.size(); ++i) {
        if (static_cast<unsigned char>(refs[i]) == kWordEnd) {
            return Fail(refs_start + i, "byte 254 inside the references of " + shown);
        }
    }
    if (refs.size() % kReferenceSize != 0) {
        int next = source_.Peek();
        std::string what = next < 0              ? "the file ends"
                           : next == kDataEnd    ? "byte 0 comes"
                                                 : "an entry marker comes";
        return Fail(end, what + " inside a reference of " + shown);
    }
    if (have_previous_ && CompareWords(word, previous_) <= 0) {
        return Fail(word_start, shown + " does not sort after " + Quoted(previous_) + " before it");
    }
    previous_ = word;
    have_previous_ = true;
    return ReadStatus::kEntry;
}

// ---- Lookups ----------------------------------------------------------------------------

// True when `word` is what `query` asks for.
bool Matches(const Query& query, std::string_view word);
// True when no word at or after `word` in ascending order can match `query`.
bool PassedBy(const Query& query, std::string_view word);

struct LookupResult {
    std::vector<Verse> verses;  // in every query's verses; sorted, without repeats
    ReadStatus status = ReadStatus::kEnd;  // kDamaged when the file broke before the end
};

// Reads entries until each query is passed by, and gives the verses that hold every query
// (a prefix query: any of its words).
template <OffsetSource Source>
LookupResult Lookup(EntryReader<Source>& reader, const std::vector<Query>& queries) {
    LookupResult result;
    std::vector<std::vector<Verse>> found(queries.size());
    ConcordanceEntry entry;
    for (;;) {
        result.status = reader.Next(entry);
        if (result.status != ReadStatus::kEntry) break;
        bool all_passed = true;
        for (std::size_t q = 0; q < queries.size(); ++q) {
            if (Matches(queries[q], entry.word)) AppendVerses(entry.references, found[q]);
            if (!PassedBy(queries[q], entry.word)) all_passed = false;
        }
        if (all_passed) break;
    }
    if (result.status == ReadStatus::kDamaged || queries.empty()) return result;
    for (auto& verses : found) Normalise(verses);
    result.verses = std::move(found[0]);
    for (std::size_t q = 1; q < found.size(); ++q) result.verses = Intersect(result.verses, found[q]);
    if (result.status == ReadStatus::kEntry) result.status = ReadStatus::kEnd;
    return result;
}

// ---- Output forms -----------------------------------------------------------------------

// The label of book k: its abbreviation, its file name where the abbreviation is empty, or
// "#k" for a number outside the book list (a concordance built with another list).
std::string BookLabel(int book);
// "GE 1:1"
std::string VerseLabel(const Verse& verse);
// "1 verse", "12 verses"
std::string CountLine(std::size_t count);

// One line of --dump: the word, a tab, the references as "GE 1:1" joined by ", ".
std::string DumpLine(const ConcordanceEntry& entry);

// Rows of a bar chart: label, count and a bar of '#' fitted into `width` columns, the longest
// bar for the greatest count and at least one '#' for any count.
struct ChartRow {
    std::string label;
    std::uint64_t count = 0;
};
std::vector<std::string> BarChart(const std::vector<ChartRow>& rows, int width);

// The width to fit: COLUMNS when it holds a positive number, else the terminal's width, else 80.
int OutputWidth(const char* columns_env, int terminal_columns);

// ---- Verse texts ------------------------------------------------------------------------

// The text of the verses of one book text whose (chapter, verse) is in `wanted` (sorted): the
// bytes behind each verse marker's "chapter:verse " up to the next marker or the end, line ends
// and other control bytes as blanks, runs of blanks made one, trimmed. A verse whose marker
// occurs twice takes the first. The marker's numbers are read as the scanner reads them (low 8
// bits of the whole number).
struct VerseText {
    std::uint8_t chapter = 0, verse = 0;
    std::string text;
    bool found = false;
};
template <ByteSource Source>
void CollectVerseTexts(Source& source, std::vector<VerseText>& wanted);

// Opens `path` (a DOS name) and collects as above; the DOS error of the open (0 on success).
int ReadVerseTexts(std::string_view path, std::vector<VerseText>& wanted);

// ---- The program ------------------------------------------------------------------------

inline constexpr int kExitFound = 0;
inline constexpr int kExitNothing = 1;
inline constexpr int kExitError = 2;

// zdfind with its arguments (without the program name): writes to standard output and error and
// returns the exit status. Reads "ZANDORE.DEF" in the current directory and the book list.
int RunFind(const std::vector<std::string>& arguments);

// Reads up to 4 bytes of a verse marker's number, the first `end` byte ending it (consumed).
template <ByteSource Source>
std::string ReadMarkerText(Source& source, int end) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        int byte = source.Get();
        if (byte < 0 || byte == end) break;
        text.push_back(static_cast<char>(byte));
    }
    return text;
}

std::uint8_t MarkerNumber(std::string_view text);  // the whole number's low 8 bits

template <ByteSource Source>
void CollectVerseTexts(Source& source, std::vector<VerseText>& wanted) {
    constexpr int kVerseMarker = 31;
    std::size_t missing = wanted.size();
    while (missing > 0) {
        int byte = source.Get();
        if (byte < 0) return;
        if (byte != kVerseMarker) continue;
        for (int i = 0; i < 4; ++i) source.Get();  // four bytes that nobody interprets
        std::uint8_t chapter = MarkerNumber(ReadMarkerText(source, ':'));
        std::uint8_t verse = MarkerNumber(ReadMarkerText(source, ' '));
        VerseText key{chapter, verse, {}, false};
        auto at = std::lower_bound(wanted.begin(), wanted.end(), key, [](const VerseText& a, const VerseText& b) {
            return a.chapter != b.chapter ? a.chapter < b.chapter : a.verse < b.verse;
        });
        bool take = at != wanted.end() && at->chapter == chapter && at->verse == verse && !at->found;
        std::string text;
        bool blank = false;
        for (int next = source.Peek(); next >= 0 && next != kVerseMarker; next = source.Peek()) {
            source.Get();
            if (!take) continue;
            if (next < 32 || next == 127) next = ' ';
            if (next == ' ') {
                blank = !text.empty();
                continue;
            }
            if (blank) text.push_back(' ');
            blank = false;
            text.push_back(static_cast<char>(next));
        }
        if (take) {
            at->text = std::move(text);
            at->found = true;
            --missing;
        }
    }
}

}  // namespace zd::finder

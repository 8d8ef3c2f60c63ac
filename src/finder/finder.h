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
    // The bytes buffered from the next one on, refilled when none are left; empty at the end.
    std::string_view Window() {
        if (pos_ >= end_ && !Fill()) return {};
        return {reinterpret_cast<const char*>(buffer_.data()) + pos_, end_ - pos_};
    }
    // Consumes n bytes of the Window.
    void Advance(std::size_t n) { pos_ += n; }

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
    std::string_view Window() const { return bytes_.substr(pos_); }
    void Advance(std::size_t n) { pos_ += n; }

  private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

template <typename S>
concept OffsetSource = ByteSource<S> && requires(S s, std::size_t n) {
    { s.offset() } -> std::convertible_to<std::uint64_t>;
    { s.error() } -> std::convertible_to<int>;
    { s.Window() } -> std::convertible_to<std::string_view>;
    s.Advance(n);
};

// Where and how the layout breaks; `offset` counts bytes from the start of the file.
struct Damage {
    std::uint64_t offset = 0;
    std::string reason;
    int read_error = 0;  // a DOS error number when a read failed rather than the layout
};

enum class ReadStatus { kEntry, kEnd, kDamaged };

// No word written by this system comes near this; a file without separators could otherwise
// make one word of its whole size.
inline constexpr std::size_t kMaxEntryBytes = 16 * 1024 * 1024;

// A checked view of a word for messages: printable bytes as they are, others as \xNN.
std::string Printable(std::string_view word);
// The same in double quotes.
std::string Quoted(std::string_view word);

// Reads entries one after another and checks each against the layout: a word of 1 or more
// bytes, none of them 0, 254 or 255, closed by 254; at least one reference, every reference
// whole (three bytes of 1 to 253); words strictly ascending; a 0 byte ending the data only as
// the file's last byte. The first break is reported as Damage and ends the reading. References
// are not tested for order (the verification pass never did; lookups sort them).
//
// It reads what ReadEntry reads and gives the same entries for every file it accepts (a test
// holds them to that), but it is its own code for two reasons. ReadEntry takes any byte up to
// the 254 into the word and ends the references silently at a 0, so where a file breaks would
// have to be worked out afterwards; and it moves one byte per call, which made a lookup of
// "lord" in a concordance of the KJV's size take 9 ms, two thirds of it in ReadEntry. Here the
// references are scanned a buffer at a time and copied only for entries that are asked for.
template <OffsetSource Source>
class EntryReader {
  public:
    explicit EntryReader(Source& source) : source_(source) {}

    // The next entry, with its references.
    ReadStatus Next(ConcordanceEntry& entry) {
        return Next(entry, [](std::string_view) { return true; });
    }
    // The next entry; its references are kept only when keep(word) is true (they are checked
    // either way), so that a lookup does not copy the entries it passes over.
    template <typename Keep>
    ReadStatus Next(ConcordanceEntry& entry, Keep keep);

    const Damage& damage() const { return damage_; }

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
template <typename Keep>
ReadStatus EntryReader<Source>::Next(ConcordanceEntry& entry, Keep keep) {
    entry.word.clear();
    entry.references.clear();
    const std::uint64_t entry_offset = source_.offset();
    while (source_.Peek() == kEntryMarker) source_.Get();
    const std::uint64_t word_start = source_.offset();
    int first = source_.Peek();
    if (first < 0) {
        if (word_start > entry_offset) {
            return Fail(word_start, "the file ends after an entry marker, before any word");
        }
        return EndOrReadError();
    }
    if (first == kDataEnd) {
        // zdconv writes an empty concordance as 255, 0: a marker with no entry behind it.
        bool empty_conversion = word_start == entry_offset + 1 && entry_offset == 0;
        if (word_start > entry_offset && !empty_conversion) {
            return Fail(word_start, "byte 0 where a word begins");
        }
        source_.Get();
        // zdconv ends its files with one 0; anything behind it would be silently lost data.
        if (source_.Peek() >= 0) {
            return Fail(word_start, "byte 0 ends the data here, but the file goes on");
        }
        return EndOrReadError();
    }

    for (;;) {
        const std::uint64_t at = source_.offset();
        int byte = source_.Get();
        if (byte < 0) {
            if (source_.error() != 0) return EndOrReadError();
            return Fail(at, "the file ends inside the word that begins at offset " +
                                std::to_string(word_start));
        }
        if (byte == kWordEnd) break;
        if (byte == kDataEnd) return Fail(at, "byte 0 inside a word");
        if (byte == kEntryMarker) {
            return Fail(at, "an entry marker inside the word that begins at offset " +
                                std::to_string(word_start) + " (its 254 is missing)");
        }
        if (entry.word.size() >= kMaxEntryBytes) {
            return Fail(word_start, "a word longer than " + std::to_string(kMaxEntryBytes) +
                                        " bytes: its 254 is missing");
        }
        entry.word.push_back(static_cast<char>(byte));
    }
    if (entry.word.empty()) return Fail(word_start, "an entry without a word");
    if (have_previous_ && CompareWords(entry.word, previous_) <= 0) {
        return Fail(word_start, Quoted(entry.word) + " does not sort after " + Quoted(previous_) +
                                    " before it");
    }

    // The references: every byte of 1 to 253 up to the next 255, 0, 254 or the end.
    const bool keeping = keep(std::string_view(entry.word));
    const std::uint64_t refs_start = source_.offset();
    int stop = -1;
    for (std::string_view window = source_.Window(); !window.empty(); window = source_.Window()) {
        std::size_t n = 0;
        while (n < window.size()) {
            auto byte = static_cast<unsigned char>(window[n]);
            if (byte == kDataEnd || byte >= kWordEnd) break;
            ++n;
        }
        if (keeping) entry.references.append(window.data(), n);
        source_.Advance(n);
        if (n < window.size()) {
            stop = static_cast<unsigned char>(window[n]);
            break;
        }
    }
    if (source_.error() != 0) return EndOrReadError();
    const std::uint64_t end = source_.offset();
    const std::uint64_t count = end - refs_start;
    if (stop == kWordEnd) {
        return Fail(end, "byte 254 inside the references of " + Quoted(entry.word));
    }
    if (count == 0)
        return Fail(refs_start, "the entry of " + Quoted(entry.word) + " has no references");
    if (count % kReferenceSize != 0) {
        std::string what = stop < 0           ? "the file ends"
                           : stop == kDataEnd ? "byte 0 comes"
                                              : "an entry marker comes";
        return Fail(end, what + " inside a reference of " + Quoted(entry.word));
    }
    previous_ = entry.word;
    have_previous_ = true;
    return ReadStatus::kEntry;
}

// ---- Lookups ----------------------------------------------------------------------------

// True when `word` is what `query` asks for.
bool Matches(const Query& query, std::string_view word);
// True when no word at or after `word` in ascending order can match `query`.
bool PassedBy(const Query& query, std::string_view word);

struct LookupResult {
    std::vector<Verse> verses;             // in every query's verses; sorted, without repeats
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
        result.status = reader.Next(entry, [&](std::string_view word) {
            for (const Query& query : queries) {
                if (Matches(query, word)) return true;
            }
            return false;
        });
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
    for (std::size_t q = 1; q < found.size(); ++q)
        result.verses = Intersect(result.verses, found[q]);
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

// One line of --dump: the word (as Printable shows it), a tab, the references as "GE 1:1"
// joined by ", ".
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
        auto at = std::lower_bound(
            wanted.begin(), wanted.end(), key, [](const VerseText& a, const VerseText& b) {
                return a.chapter != b.chapter ? a.chapter < b.chapter : a.verse < b.verse;
            });
        bool take =
            at != wanted.end() && at->chapter == chapter && at->verse == verse && !at->found;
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

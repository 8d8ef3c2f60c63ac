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
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "booktext/verse_marker.h"
#include "concordance/reader.h"
#include "platform/block_reader.h"
#include "platform/dos_error.h"

namespace zd::finder {

// ---- Words as the user types them -------------------------------------------------------

// One word (or WORD* prefix) of the command line, in the form the build records words.
struct Query {
    std::string typed;  // the argument as given
    std::string word;   // lower case, at most 16 characters, a trailing 's removed
    bool prefix = false;
};

// The word the build records for `text` under the word rules of booktext/words.h, leading
// blanks skipped; `rest` receives what follows the byte that ends the word.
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
template <BlockByteSource Source>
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
// The program zdfind: RunFind with standard output in large blocks.
int Run(std::span<const std::string_view> arguments);

// Walks the verses of one book text: for each verse marker, want(chapter, verse) says whether
// its text is wanted; if so, take(chapter, verse, text) gets the raw bytes behind the marker's
// "chapter:verse " up to the next marker or the end, and returns false to stop the walk.
// The rest of a verse marker in `bytes` when it is the four filler bytes, 1 to 3 digits, ':', 1
// to 3 digits and a blank: the bytes it takes, with its numbers as booktext::MarkerNumber reads
// them. 0 for any other marker, which is then read byte by byte.
inline std::size_t PlainMarker(std::string_view bytes, std::uint8_t& chapter, std::uint8_t& verse) {
    std::size_t i = booktext::kMarkerFillerBytes;
    auto number = [&](char end, std::uint8_t& out) {
        std::size_t start = i;
        unsigned value = 0;
        while (i < bytes.size() && i - start < 3 && bytes[i] >= '0' && bytes[i] <= '9')
            value = value * 10 + static_cast<unsigned>(bytes[i++] - '0');
        if (i == start || i >= bytes.size() || bytes[i] != end) return false;
        ++i;
        out = static_cast<std::uint8_t>(value & 0xff);
        return true;
    };
    if (bytes.size() <= i) return 0;
    if (!number(':', chapter) || !number(' ', verse)) return 0;
    return i;
}

template <BlockByteSource Source, typename Want, typename Take>
void ForEachVerse(Source& source, Want want, Take take) {
    using booktext::kVerseMarker;
    std::string text;
    // Up to the first marker, then marker by marker; the text between is scanned in runs.
    auto pass_to_marker = [&](bool keep) {
        for (std::string_view run = source.Buffered(); !run.empty(); run = source.Buffered()) {
            std::size_t n = run.find(static_cast<char>(kVerseMarker));
            std::size_t upto = n == std::string_view::npos ? run.size() : n;
            if (keep) text.append(run.data(), upto);
            source.Consume(upto);
            if (n != std::string_view::npos) return;
        }
    };
    pass_to_marker(false);
    while (source.Get() == kVerseMarker) {
        std::uint8_t chapter = 0, verse = 0;
        // Nearly every marker is four bytes and plain digits; those are read from the block
        // without building their texts (a phrase check passes over thousands of markers).
        std::string_view ahead = source.Buffered();
        if (std::size_t used = PlainMarker(ahead, chapter, verse); used > 0) {
            source.Consume(used);
        } else {
            booktext::MarkerText marker = booktext::ReadMarkerText(source);
            chapter = booktext::MarkerNumber(marker.chapter);
            verse = booktext::MarkerNumber(marker.verse);
        }
        bool taking = want(chapter, verse);
        text.clear();
        pass_to_marker(taking);
        if (taking && !take(chapter, verse, std::string_view(text))) return;
    }
}

// A verse's text on one line: control bytes as blanks, runs of blanks made one, trimmed.
std::string OneLine(std::string_view raw);

template <BlockByteSource Source>
void CollectVerseTexts(Source& source, std::vector<VerseText>& wanted) {
    std::size_t missing = wanted.size();
    if (missing == 0) return;
    auto find = [&](std::uint8_t chapter, std::uint8_t verse) {
        VerseText key{chapter, verse, {}, false};
        auto at = std::lower_bound(
            wanted.begin(), wanted.end(), key, [](const VerseText& a, const VerseText& b) {
                return a.chapter != b.chapter ? a.chapter < b.chapter : a.verse < b.verse;
            });
        bool take =
            at != wanted.end() && at->chapter == chapter && at->verse == verse && !at->found;
        return take ? at : wanted.end();
    };
    ForEachVerse(
        source,
        [&](std::uint8_t chapter, std::uint8_t verse) {
            return find(chapter, verse) != wanted.end();
        },
        [&](std::uint8_t chapter, std::uint8_t verse, std::string_view raw) {
            auto at = find(chapter, verse);
            at->text = OneLine(raw);
            at->found = true;
            return --missing > 0;
        });
}

}  // namespace zd::finder

// The searcher's walk through a book text: verse by verse, taking the text of the verses asked.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "booktext/verse_marker.h"
#include "concordance/reader.h"
#include "platform/block_reader.h"
#include "platform/file.h"

namespace zd::finder {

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

// Walks the verses of one book text: for each verse marker, want(chapter, verse) says whether
// its text is wanted; if so, take(chapter, verse, text) gets the raw bytes behind the marker's
// "chapter:verse " up to the next marker or the end, and returns false to stop the walk.
template <concordance::BlockByteSource Source, typename Want, typename Take>
void ForEachVerse(Source& source, Want want, Take take) {
    using booktext::kVerseMarker;
    std::string text;
    std::string_view taken;
    // Up to the first marker, then marker by marker; the text between is scanned in runs. A
    // text that lies whole in the block read is lent from it, not copied: `take` is called
    // before the source reads again.
    auto pass_to_marker = [&](bool keep) {
        text.clear();
        bool lent = false;
        for (std::string_view run = source.Buffered(); !run.empty(); run = source.Buffered()) {
            std::size_t n = run.find(static_cast<char>(kVerseMarker));
            std::size_t upto = n == std::string_view::npos ? run.size() : n;
            if (keep && n != std::string_view::npos && text.empty() && !lent) {
                taken = run.substr(0, upto);
                lent = true;
            } else if (keep) {
                text.append(run.data(), upto);
            }
            source.Consume(upto);
            if (n != std::string_view::npos) break;
        }
        if (!lent) taken = text;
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
        pass_to_marker(taking);
        if (taking && !take(chapter, verse, taken)) return;
    }
}

// A verse's text on one line: control bytes as blanks, runs of blanks made one, trimmed.
std::string OneLine(std::string_view raw);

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

template <concordance::BlockByteSource Source>
void CollectVerseTexts(Source& source, std::vector<VerseText>& wanted) {
    std::size_t missing = wanted.size();
    if (missing == 0) return;
    auto before = [](const VerseText& a, const VerseText& b) {
        return a.chapter != b.chapter ? a.chapter < b.chapter : a.verse < b.verse;
    };
    // The text's verses come in order: the one behind the last found is tried first, and
    // taken where it is the first of its number, as the search would find it.
    auto hint = wanted.begin();
    auto find = [&](std::uint8_t chapter, std::uint8_t verse) {
        VerseText key{chapter, verse, {}, false};
        auto at = hint != wanted.end() && !before(*hint, key) && !before(key, *hint) &&
                          (hint == wanted.begin() || before(*(hint - 1), key))
                      ? hint
                      : std::lower_bound(wanted.begin(), wanted.end(), key, before);
        bool take =
            at != wanted.end() && at->chapter == chapter && at->verse == verse && !at->found;
        return take ? at : wanted.end();
    };
    auto taking = wanted.end();  // what `find` gave for the verse being taken
    ForEachVerse(
        source,
        [&](std::uint8_t chapter, std::uint8_t verse) {
            taking = find(chapter, verse);
            return taking != wanted.end();
        },
        [&](std::uint8_t, std::uint8_t, std::string_view raw) {
            auto at = taking;
            at->text = OneLine(raw);
            at->found = true;
            hint = at + 1;
            return --missing > 0;
        });
}

// A book text that is a device or a FIFO is refused as zdbuild refuses it: read, it could give
// bytes for ever or wait for a writer. The problem's number, beside the DOS ones (all positive).
inline constexpr int kNotARegularFile = -1;
// Opens the book text `path` (a DOS name) for reading: 0, a DOS error, or kNotARegularFile.
int OpenBookText(platform::File& file, std::string_view path);
// A book text's problem in words: "not a regular file", or the DOS error's text.
std::string BookTextProblem(int error);

// Opens `path` (a DOS name) as OpenBookText does and collects as above; the problem of the open
// or the read (0 on success).
int ReadVerseTexts(std::string_view path, std::vector<VerseText>& wanted);

// The chapter of the last verse marker of the book text `path`, read from the file's end; 0
// when the text cannot be read or holds no marker.
int LastChapter(std::string_view path);

}  // namespace zd::finder

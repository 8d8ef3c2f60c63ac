/*
 * Runs a PhraseScan over the wanted verses of one book text after another and collects those that
 * hold the phrase. One lambda serves both modes: with a candidate list it looks each verse up
 * there and can stop early, without one it takes what the book set admits. The scan and the copy
 * buffer are shared by the books. A book that fails is recorded and the next one still runs.
 */
#include "finder/search/phrase.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "finder/folder.h"
#include "finder/search/phrase_scan.h"
#include "finder/search/verse_walk.h"
#include "platform/dos_error.h"
#include "platform/file.h"

namespace zd::finder {

using platform::BlockReader;
using platform::File;
using platform::kFileNotFound;

bool CheckPhrase(const std::vector<std::string>& words, const std::vector<Verse>& candidates,
                 bool all, const BookSet& books, std::vector<Verse>& found,
                 std::vector<FileProblem>& unreadable) {
    bool complete = true;
    PhraseScan scan(words);
    std::string copy;  // a verse's text, padded
    auto check_book = [&](int book, const Verse* first, const Verse* last) {
        std::string path = BookPath(book);
        File file;
        if (int error = OpenBookText(file, path); error != 0) {
            if (all && error == kFileNotFound) return;
            unreadable.push_back({path, error});
            complete = false;
            return;
        }
        BlockReader reader(file);
        // Candidates of this book not yet checked; the walk ends when none is left. With 1:1, 1:3
        // and 2:5 wanted it starts at 3, and the text behind 2:5 is not walked.
        std::size_t left = all ? 0 : static_cast<std::size_t>(last - first);
        std::vector<bool> seen(left, false);
        ForEachVerse(
            reader,
            [&](std::uint8_t chapter, std::uint8_t verse) {
                Verse key{static_cast<std::uint8_t>(book), chapter, verse};
                if (all) return books.Contains(key);
                const Verse* at = std::lower_bound(first, last, key);
                // The binary search needs the candidates in ascending order. A marker met a second
                // time is refused, or it would lower `left` twice and could end the walk before
                // another candidate was reached.
                return at != last && *at == key && !seen[at - first];
            },
            [&](std::uint8_t chapter, std::uint8_t verse, std::string_view raw) {
                Verse key{static_cast<std::uint8_t>(book), chapter, verse};
                // The walk lends the verse from the block, where the next verse's marker stands
                // behind it; a verse the block ends in or behind, or that the walk copied, is
                // given padding of its own.
                const std::string_view block = reader.Block();
                const auto* from = block.data();
                // In a block of 4096 bytes, a verse ending at 4000 is scanned in place (4032
                // fits), one ending at 4080 is copied (4112 does not). The function objects order
                // pointers even when `raw` lies outside the block, where the plain operators
                // promise nothing.
                const bool in_place = std::less_equal<>()(from, raw.data()) &&
                                      std::less_equal<>()(raw.data() + raw.size() + kScanPadding,
                                                          from + block.size());
                if (!in_place) {
                    copy.assign(raw);
                    copy.append(kScanPadding, '\0');
                    raw = std::string_view(copy.data(), raw.size());
                }
                if (scan.Holds(raw)) found.push_back(key);
                if (all) return true;
                seen[std::lower_bound(first, last, key) - first] = true;
                return --left > 0;
            });
        // Verses found before the error stay in `found`; the false result tells the caller that
        // the list may be short.
        if (reader.error() != 0) {
            unreadable.push_back({path, reader.error()});
            complete = false;
        }
        file.Close();  // read only: nothing to lose
    };
    if (all) {
        for (int book = 1; book <= BookList.BookCount; ++book) {
            if (books.Contains(book)) check_book(book, nullptr, nullptr);
        }
    } else {
        std::size_t i = 0;
        // One round for each run of candidates of the same book, so a book's candidates must stand
        // together for its text to be opened once.
        while (i < candidates.size()) {
            std::size_t end = i;
            while (end < candidates.size() && candidates[end].book == candidates[i].book) ++end;
            int book = candidates[i].book;
            // A book outside the list has no text to check; --text names it.
            if (book >= 1 && book <= BookList.BookCount)
                check_book(book, candidates.data() + i, candidates.data() + end);
            i = end;
        }
    }
    Normalise(found);
    return complete;
}

}  // namespace zd::finder

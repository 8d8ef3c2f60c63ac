#include "finder/search/phrase.h"

#include <algorithm>

#include "booktext/words.h"
#include "finder/folder.h"
#include "finder/search/verse_walk.h"
#include "platform/dos_error.h"
#include "platform/file.h"

namespace zd::finder {

using platform::BlockReader;
using platform::File;
using platform::kFileNotFound;

bool TextHoldsPhrase(std::string_view text, const std::vector<std::string>& words) {
    if (words.empty()) return false;
    // The last words.size() words of the text, in a ring of fixed slots: an excluded word alone
    // is checked against all 31,102 verses of a Bible, 790,000 words.
    struct Slot {
        char bytes[booktext::kMaxWordLength];
        std::size_t length;
        bool Is(const std::string& word) const {
            return word.size() == length && std::equal(word.begin(), word.end(), bytes);
        }
    };
    thread_local std::vector<Slot> ring;
    const std::size_t n = words.size();
    if (ring.size() < n) ring.resize(n);
    booktext::TextCursor at{text};
    std::size_t seen = 0, next = 0;  // words read; the slot the next one goes into
    while (at.i < text.size()) {
        while (at.i < text.size() && at.At() <= booktext::kBlank) at.Advance();
        if (at.i >= text.size()) break;
        Slot& slot = ring[next];
        slot.length = 0;
        booktext::ReadWord(at, [&](std::uint8_t c) {
            if (slot.length < sizeof slot.bytes) slot.bytes[slot.length++] = static_cast<char>(c);
        });
        at.Advance();                    // the byte that ends the word
        if (slot.length == 0) continue;  // no letters: no word
        ++seen;
        next = next + 1 == n ? 0 : next + 1;
        if (seen < n || !slot.Is(words[n - 1])) continue;
        // The ring's oldest word is the slot the next one goes into.
        bool all = true;
        for (std::size_t k = 0, r = next; k + 1 < n && all; ++k, r = r + 1 == n ? 0 : r + 1)
            all = ring[r].Is(words[k]);
        if (all) return true;
    }
    return false;
}

bool CheckPhrase(const std::vector<std::string>& words, const std::vector<Verse>& candidates,
                 bool all, const BookSet& books, std::vector<Verse>& found,
                 std::vector<FileProblem>& unreadable) {
    bool complete = true;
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
        std::size_t left = all ? 0 : static_cast<std::size_t>(last - first);
        std::vector<bool> seen(left, false);
        ForEachVerse(
            reader,
            [&](std::uint8_t chapter, std::uint8_t verse) {
                Verse key{static_cast<std::uint8_t>(book), chapter, verse};
                if (all) return books.Contains(key);
                const Verse* at = std::lower_bound(first, last, key);
                return at != last && *at == key && !seen[at - first];
            },
            [&](std::uint8_t chapter, std::uint8_t verse, std::string_view text) {
                Verse key{static_cast<std::uint8_t>(book), chapter, verse};
                if (TextHoldsPhrase(text, words)) found.push_back(key);
                if (all) return true;
                seen[std::lower_bound(first, last, key) - first] = true;
                return --left > 0;
            });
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

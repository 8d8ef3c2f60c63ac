/*
 * Fetches the text of verses and hands it on through callbacks, or gathers it for typed
 * references. The disk readers work book by book: they take a run of verses of one book, read its
 * text, report problems through the complaint callback and go on with the next book, returning
 * false at the end if something was wrong. With context, the whole book is held so that
 * neighbouring verses can be shown too. Held texts need no file and are paired with their verses
 * by position.
 */
#include "finder/search/texts.h"

#include <algorithm>

#include "finder/search/verse_walk.h"
#include "platform/dos_error.h"
#include "platform/file.h"

namespace zd::finder {

using platform::BlockReader;
using platform::DosErrorText;
using platform::File;

int BookTextLastChapter(int book) { return LastChapter(BookPath(book)); }

// Calls `emit` once for each verse in the order given, with null where no text was found. The text
// lives in a list made anew for each book, so a receiver that needs it after the call must copy
// it.
bool BookTexts::ForEach(const std::vector<Verse>& verses, const Emit& emit) {
    bool complete = true;
    std::size_t i = 0;
    while (i < verses.size()) {
        int book = verses[i].book;
        std::size_t end = i;
        std::vector<VerseText> wanted;
        for (; end < verses.size() && verses[end].book == book; ++end) {
            // Entry k - i belongs to verses[k]: for a run from 3 to 6, the text of verses[4] is
            // wanted[1]. The loop that emits relies on this order being kept.
            wanted.push_back({verses[end].chapter, verses[end].verse, {}, false});
        }
        std::string path;
        bool read = false;
        if (book >= 1 && book <= BookList.BookCount) {
            path = BookPath(book);
            int error = ReadVerseTexts(path, wanted);
            read = error == 0;
            if (!read) {
                complain_(shown_.Name(path) + ": " + BookTextProblem(error));
                complete = false;
            }
        } else {
            complain_("book " + std::to_string(book) + " is not in the book list");
            complete = false;
        }
        for (std::size_t k = i; k < end; ++k) {
            const VerseText& found = wanted[k - i];
            // A book that could not be read has had its one complaint already; its verses are not
            // complained of singly.
            if (!found.found && read) {
                complain_(shown_.Name(path) + " has no verse " + std::to_string(found.chapter) +
                          ":" + std::to_string(found.verse));
                complete = false;
            }
            emit(verses[k], found.found ? &found.text : nullptr);
        }
        i = end;
    }
    return complete;
}

bool VerseTexts::ForEachInContext(const std::vector<Verse>& verses, std::size_t, std::size_t,
                                  bool& printed, const ContextEmit& emit) {
    // The context counts are ignored here: each verse goes out as a hit, without neighbours or
    // separators.
    if (!verses.empty()) printed = true;
    return ForEach(verses,
                   [&](const Verse& v, const std::string* text) { emit(v, text, LineKind::kHit); });
}

bool BookTexts::ForEachInContext(const std::vector<Verse>& verses, std::size_t before,
                                 std::size_t after, bool& printed, const ContextEmit& emit) {
    bool complete = true;
    for (std::size_t i = 0; i < verses.size();) {
        const int book = verses[i].book;
        std::size_t end = i;
        while (end < verses.size() && verses[end].book == book) ++end;
        const auto first = verses.begin() + static_cast<long>(i);
        const auto last = verses.begin() + static_cast<long>(end);
        if (book < 1 || book > BookList.BookCount) {
            complain_("book " + std::to_string(book) + " is not in the book list");
            complete = false;
            for (auto v = first; v != last; ++v) emit(*v, nullptr, LineKind::kHit);
            i = end;
            continue;
        }
        // The whole book, in the order of its text: the context is its neighbours there.
        struct Held {
            Verse verse;
            std::string text;
        };
        std::vector<Held> held;
        const std::string path = BookPath(book);
        File file;
        int error = file.OpenRead(path);
        if (error == 0) {
            BlockReader reader(file);
            ForEachVerse(
                reader, [](std::uint8_t, std::uint8_t) { return true; },
                [&](std::uint8_t chapter, std::uint8_t verse, std::string_view raw) {
                    held.push_back(
                        {{static_cast<std::uint8_t>(book), chapter, verse}, OneLine(raw)});
                    return true;
                });
            // After a failure midway the verses read so far stay in `held`, and the lines planned
            // from them are still emitted.
            error = reader.error();
            file.Close();  // read only
        }
        if (error != 0) {
            complain_(shown_.Name(path) + ": " + DosErrorText(error));
            complete = false;
        }
        // Two different indexes: `hit` runs along the book's text, `found` along the verses asked
        // for.
        std::vector<bool> hit(held.size(), false), found(static_cast<std::size_t>(last - first));
        // The text's verses come in order: the verse behind the last one found is tried first,
        // and a verse that falls between it and the one in front is none of the verses found.
        auto hint = first;
        // With 3:16 just found and 3:18 next, the hint is at 3:18: key 3:17 falls between the two
        // and is answered as absent, key 3:18 is the hint itself. A key out of order, such as 3:2,
        // fails the test and takes the binary search, which needs the verses ascending.
        auto find = [&](const Verse& key) {
            if ((hint == last || key <= *hint) && (hint == first || *(hint - 1) < key))
                return hint != last && *hint == key ? hint : last;
            return std::lower_bound(first, last, key);
        };
        for (std::size_t k = 0; k < held.size(); ++k) {
            auto at = find(held[k].verse);
            // The binary search may return a neighbour of the key, so equality is tested again
            // here.
            if (at == last || *at != held[k].verse || found[at - first]) continue;
            found[at - first] = true;  // a marker given twice: the first is the verse
            hit[k] = true;
            hint = at + 1;
        }
        for (std::size_t k = 0; k < found.size(); ++k) {
            // After a read error a verse not found may stand in the part not read, so it is not
            // called absent.
            if (found[k] || error != 0) continue;
            complain_(shown_.Name(path) + " has no verse " + std::to_string(first[k].chapter) +
                      ":" + std::to_string(first[k].verse));
            complete = false;
        }
        // The lines index `held`, so a verse the text lacks is not emitted at all, unlike in
        // ForEach. A separator carries an empty verse and no text.
        for (const PlannedLine& line : PlanContext(hit, before, after, printed)) {
            if (line.kind == LineKind::kSeparator)
                emit(Verse{}, nullptr, LineKind::kSeparator);
            else
                emit(held[line.index].verse, &held[line.index].text, line.kind);
        }
        i = end;
    }
    return complete;
}

bool HeldTexts::ForEach(const std::vector<Verse>& verses, const Emit& emit) {
    // The verses must come in the order in which the texts were stored; those beyond the last text
    // get null.
    for (std::size_t i = 0; i < verses.size(); ++i)
        emit(verses[i], i < texts_.size() ? &texts_[i] : nullptr);
    return true;
}

ReferencedVerses ReadReferences(const std::vector<Reference>& references, const ShownNames& shown,
                                const Complaint& complain) {
    // Verses and texts grow together, so entry n of one belongs to entry n of the other.
    // `complete` turns false when a file fails, `missing` turns true when a range yields no verse.
    ReferencedVerses found;
    for (const Reference& ref : references) {
        std::string path = BookPath(ref.book);
        File file;
        if (int error = OpenBookText(file, path); error != 0) {
            complain(shown.Name(path) + ": " + BookTextProblem(error));
            found.complete = false;
            continue;
        }
        BlockReader reader(file);
        // Chapter and verse are bytes in the text, so this number keeps reading order: 3:16 is 784
        // and 4:1 is 1025, with the rest of chapter 3 in between.
        auto key = [](int c, int v) { return c * 256 + v; };
        const int from = key(ref.from_chapter, ref.from_verse),
                  to = key(ref.to_chapter, ref.to_verse);
        std::size_t before = found.verses.size();
        int last_taken = -1;
        ForEachVerse(
            reader,
            [&](std::uint8_t c, std::uint8_t v) {
                int k = key(c, v);
                // Keys must rise, which drops a marker given twice; the start value of -1 lets
                // even key 0 through.
                return k >= from && k <= to && k > last_taken;
            },
            [&](std::uint8_t c, std::uint8_t v, std::string_view raw) {
                last_taken = key(c, v);
                found.verses.push_back({static_cast<std::uint8_t>(ref.book), c, v});
                found.texts.push_back(OneLine(raw));
                // Stops once the range's last verse is taken. If the text lacks that verse, as
                // with 3:99 in a chapter of 36, the walk goes on but the key test takes nothing
                // beyond the range.
                return last_taken < to;
            });
        if (reader.error() != 0) {
            complain(shown.Name(path) + ": " + DosErrorText(reader.error()));
            found.complete = false;
        }
        file.Close();  // read only
        if (found.verses.size() == before) {
            complain(ref.typed + ": no such verse in " + shown.Name(path));
            found.missing = true;
        }
    }
    return found;
}

}  // namespace zd::finder

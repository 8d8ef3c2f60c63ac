#include "finder/search/texts.h"

#include "finder/search/verse_walk.h"
#include "platform/dos_error.h"
#include "platform/file.h"

namespace zd::finder {

bool BookTexts::ForEach(const std::vector<Verse>& verses, const Emit& emit) {
    bool complete = true;
    std::size_t i = 0;
    while (i < verses.size()) {
        int book = verses[i].book;
        std::size_t end = i;
        std::vector<VerseText> wanted;
        for (; end < verses.size() && verses[end].book == book; ++end) {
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

bool HeldTexts::ForEach(const std::vector<Verse>& verses, const Emit& emit) {
    for (std::size_t i = 0; i < verses.size(); ++i)
        emit(verses[i], i < texts_.size() ? &texts_[i] : nullptr);
    return true;
}

ReferencedVerses ReadReferences(const std::vector<Reference>& references, const ShownNames& shown,
                                const Complaint& complain) {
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
        auto key = [](int c, int v) { return c * 256 + v; };
        const int from = key(ref.from_chapter, ref.from_verse),
                  to = key(ref.to_chapter, ref.to_verse);
        std::size_t before = found.verses.size();
        int last_taken = -1;
        ForEachVerse(
            reader,
            [&](std::uint8_t c, std::uint8_t v) {
                int k = key(c, v);
                return k >= from && k <= to && k > last_taken;
            },
            [&](std::uint8_t c, std::uint8_t v, std::string_view raw) {
                last_taken = key(c, v);
                found.verses.push_back({static_cast<std::uint8_t>(ref.book), c, v});
                found.texts.push_back(OneLine(raw));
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

/*
 * Swaps a verse's book text for its original on the way to the printer. ShownTexts leaves the walk
 * over the verses to the texts it wraps and only replaces the string inside the callback, handing
 * a null text on unchanged.
 */
#include "finder/search/original.h"

#include "finder/folder.h"

namespace zd::finder {

OriginalTexts::OriginalTexts() : file_(Settings.Dir + std::string(booktext::kOriginalTextName)) {}

std::string_view OriginalTexts::Of(const Verse& verse, std::string_view book_text) {
    std::optional<std::string_view> found =
        file_.Find(verse.book, verse.chapter, verse.verse, book_text);
    if (!found) return book_text;
    // One line whatever the file holds: control bytes as blanks.
    line_.assign(found->begin(), found->end());
    for (char& c : line_) {
        // The cast matters where char is signed: byte 0xC3 would be -61, below 32, and accented
        // letters would turn into blanks.
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    }
    return line_;
}

bool ShownTexts::ForEach(const std::vector<Verse>& verses, const Emit& emit) {
    std::string shown;
    return inner_.ForEach(verses, [&](const Verse& verse, const std::string* text) {
        if (text == nullptr) return emit(verse, nullptr);
        // Copied because `emit` takes a string pointer; the next verse overwrites it, so it holds
        // only during the call.
        shown = originals_.Of(verse, *text);
        emit(verse, &shown);
    });
}

bool ShownTexts::ForEachInContext(const std::vector<Verse>& verses, std::size_t before,
                                  std::size_t after, bool& printed, const ContextEmit& emit) {
    std::string shown;
    return inner_.ForEachInContext(verses, before, after, printed,
                                   [&](const Verse& verse, const std::string* text, LineKind kind) {
                                       if (text == nullptr) return emit(verse, nullptr, kind);
                                       shown = originals_.Of(verse, *text);
                                       emit(verse, &shown, kind);
                                   });
}

}  // namespace zd::finder

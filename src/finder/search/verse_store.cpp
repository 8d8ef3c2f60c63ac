/*
 * Keeps many verse texts end to end in one string, with a position and a 16-bit hash for their
 * words, so that a verse and a word's places in it are found without reading the files again.
 * Adding appends to the shared arrays and unseals the store; sealing sorts the entries and builds
 * the chapter index, and lookups before that find nothing. A lookup goes from the verse's key to
 * its chapter's range, to its entry, then to its slice of text and words. The loader at the end
 * runs the whole order: reserve, add, seal.
 */
#include "finder/search/verse_store.h"

#include <algorithm>

#include "booktext/words.h"
#include "finder/search/verse_walk.h"
#include "platform/dos_error.h"
#include "platform/file.h"

namespace zd::finder {

using platform::BlockReader;
using platform::DosErrorText;
using platform::File;
using platform::kFileNotFound;

// FNV-1a over the bytes, the upper half then folded into the lower so that all 32 bits count. Add
// and PlacesIn must hash the same form of a word, or its places are missed.
std::uint16_t WordHash(std::string_view word) {
    std::uint32_t h = 2166136261u;
    for (char c : word) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return static_cast<std::uint16_t>(h ^ (h >> 16));
}

void VerseStore::Reserve(std::size_t bytes) {
    text_.reserve(bytes);
    words_.reserve(bytes / 4);  // a word and its blank take about 5.6 bytes in English
}

void VerseStore::Add(std::uint8_t book, std::uint8_t chapter, std::uint8_t verse,
                     std::string_view text) {
    Entry entry;
    entry.key =
        static_cast<std::uint32_t>(book) << 16 | static_cast<std::uint32_t>(chapter) << 8 | verse;
    // Both starts are taken before the appends below, so they point at this verse's first byte and
    // first word.
    entry.text = static_cast<std::uint32_t>(text_.size());
    entry.words = static_cast<std::uint32_t>(words_.size());
    entry.text_length = static_cast<std::uint32_t>(text.size());
    text_ += text;
    for (const TextWord& w : TextWords(text)) {
        // A larger start would wrap in the 16-bit field, 65,536 becoming 0.
        if (w.at.begin > 0xFFFF) break;
        words_.push_back(
            {static_cast<std::uint16_t>(w.at.begin), WordHash(w.word),
             static_cast<std::uint8_t>(std::min<std::size_t>(w.at.end - w.at.begin, 255))});
    }
    entry.word_count = static_cast<std::uint32_t>(words_.size()) - entry.words;
    max_chapter_ = std::max(max_chapter_, chapter);
    max_verse_ = std::max(max_verse_, verse);
    verses_.push_back(entry);
    // The chapter index no longer fits the entries, so lookups find nothing until Seal runs again.
    sealed_ = false;
}

void VerseStore::Seal() {
    // Stable, so that of equal keys the first added stands first and is the one unique keeps. The
    // text and words of a dropped entry stay in their arrays.
    std::stable_sort(verses_.begin(), verses_.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    verses_.erase(std::unique(verses_.begin(), verses_.end(),
                              [](const Entry& a, const Entry& b) { return a.key == b.key; }),
                  verses_.end());
    chapters_.assign(65537, 0);
    std::size_t at = 0;
    // A prefix is book << 8 | chapter: book 1, chapter 2 gives 258, and its verses lie from
    // chapters_[258] up to chapters_[259]. Place 65,536 is the end for book 255, chapter 255. A
    // chapter without verses has its start equal to the next one's.
    for (std::uint32_t prefix = 0; prefix <= 65536; ++prefix) {
        while (at < verses_.size() && (verses_[at].key >> 8) < prefix) ++at;
        chapters_[prefix] = static_cast<std::uint32_t>(at);
    }
    sealed_ = true;
}

// Needs a sealed store: chapters_ is empty before the first Seal, so the callers test sealed_
// first.
const VerseStore::Entry* VerseStore::Lookup(std::uint8_t book, std::uint8_t chapter,
                                            std::uint8_t verse) const {
    std::uint32_t key =
        static_cast<std::uint32_t>(book) << 16 | static_cast<std::uint32_t>(chapter) << 8 | verse;
    const auto first = verses_.begin() + chapters_[key >> 8];
    const auto last = verses_.begin() + chapters_[(key >> 8) + 1];
    auto at = std::lower_bound(first, last, key,
                               [](const Entry& e, std::uint32_t k) { return e.key < k; });
    return at != last && at->key == key ? &*at : nullptr;
}

bool VerseStore::Find(std::uint8_t book, std::uint8_t chapter, std::uint8_t verse,
                      std::string_view& text) const {
    const Entry* e = sealed_ ? Lookup(book, chapter, verse) : nullptr;
    if (e == nullptr) return false;
    // The view points into text_, so a later Add can leave it dangling.
    text = std::string_view(text_).substr(e->text, e->text_length);
    return true;
}

namespace {

// True when the bytes of one word read, with the word rules, as `word`.
bool ReadsAs(std::string_view bytes, std::string_view word) {
    booktext::TextCursor at{bytes};
    std::size_t n = 0;
    bool same = true;
    booktext::ReadWord(at, [&](std::uint8_t c) {
        if (n < word.size() && static_cast<char>(c) != word[n]) same = false;
        // The count stops at kMaxWordLength, so a `word` of just that length is compared with the
        // first bytes of a longer one.
        if (n < booktext::kMaxWordLength) ++n;
    });
    return same && n == word.size() && at.i >= bytes.size();
}

}  // namespace

void VerseStore::Places(std::uint8_t book, std::uint8_t chapter, std::uint8_t verse,
                        std::string_view word, std::vector<Span>& places) const {
    places.clear();
    const Entry* e = sealed_ ? Lookup(book, chapter, verse) : nullptr;
    if (e != nullptr) PlacesIn(*e, word, places);
}

bool VerseStore::FindWithPlaces(std::uint8_t book, std::uint8_t chapter, std::uint8_t verse,
                                std::string_view word, std::string_view& text,
                                std::vector<Span>& places) const {
    places.clear();
    const Entry* e = sealed_ ? Lookup(book, chapter, verse) : nullptr;
    if (e == nullptr) return false;
    text = std::string_view(text_).substr(e->text, e->text_length);
    PlacesIn(*e, word, places);
    return true;
}

// Appends without clearing; the callers empty `places` first. Positions count from the verse's
// start, as in the text Find gives.
void VerseStore::PlacesIn(const Entry& entry, std::string_view word,
                          std::vector<Span>& places) const {
    const Entry* e = &entry;
    const std::uint16_t hash = WordHash(word);
    const std::string_view text = std::string_view(text_).substr(e->text, e->text_length);
    for (std::uint32_t k = e->words; k < e->words + e->word_count; ++k) {
        const Word& w = words_[k];
        if (w.hash != hash) continue;
        // The hash only narrows: the word is read again where it stands.
        Span at{w.begin, static_cast<std::size_t>(w.begin) + w.length};
        if (ReadsAs(text.substr(at.begin, at.end - at.begin), word)) places.push_back(at);
    }
}

bool LoadVerseStore(const BookSet& books, const ShownNames& shown, const Complaint& complain,
                    VerseStore& store) {
    bool complete = true;
    std::size_t bytes = 0;
    for (int k = 1; k <= BookList.BookCount; ++k) {
        File file;
        // This pass only sums sizes; a book that does not open is passed over here and its error
        // dealt with in the second pass.
        if (!books.Contains(k) || file.OpenRead(BookPath(k)) != 0) continue;
        bytes += static_cast<std::size_t>(std::max<std::int64_t>(file.Size(), 0));
        file.Close();  // read only
    }
    store.Reserve(bytes);
    for (int k = 1; k <= BookList.BookCount; ++k) {
        if (!books.Contains(k)) continue;
        File file;
        int error = file.OpenRead(BookPath(k));
        if (error == kFileNotFound) continue;
        if (error == 0) {
            BlockReader reader(file);
            ForEachVerse(
                reader, [](std::uint8_t, std::uint8_t) { return true; },
                [&](std::uint8_t chapter, std::uint8_t verse, std::string_view raw) {
                    // The raw bytes may be lent from the reader's block, good only during this
                    // call; OneLine and Add copy what is kept.
                    store.Add(static_cast<std::uint8_t>(k), chapter, verse, OneLine(raw));
                    return true;
                });
            // The walk returns no error, so the reader is asked afterwards. Verses added before a
            // failed read stay in the store.
            error = reader.error();
            file.Close();  // read only
        }
        if (error != 0) {
            complain(shown.Name(BookPath(k)) + ": " + DosErrorText(error));
            complete = false;
        }
    }
    // Sealed even when a book failed, so that the others can be looked up.
    store.Seal();
    return complete;
}

}  // namespace zd::finder

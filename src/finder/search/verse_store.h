// Every verse text of a folder in memory, for writing the whole concordance as a book: each
// reference of the master is looked up here and its word found among the verse's words by a
// small hash, instead of reading and scanning the text again. About 2.1 bytes a text byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "finder/folder.h"
#include "finder/match/hits.h"
#include "finder/query/books.h"
#include "finder/search/texts.h"

namespace zd::finder {

class VerseStore {
  public:
    // Room for texts of about `bytes` bytes in all (the sum of the files' sizes): reserved,
    // not touched, so memory grows only with what is read.
    void Reserve(std::size_t bytes);

    // Takes one verse's text (one line, as OneLine makes it) and finds its words. Verses may
    // come in any order; Seal sorts them. Words past 65,535 bytes into a verse are not kept.
    void Add(std::uint8_t book, std::uint8_t chapter, std::uint8_t verse, std::string_view text);
    // Ends the adding: the verses sorted for Find; a verse given twice keeps the first.
    void Seal();

    // The verse's text; false when the store lacks it.
    bool Find(std::uint8_t book, std::uint8_t chapter, std::uint8_t verse,
              std::string_view& text) const;
    // The places of `word` (a recorded word) in the verse, in text order, into `places`;
    // none when it is not there or the verse is not.
    void Places(std::uint8_t book, std::uint8_t chapter, std::uint8_t verse, std::string_view word,
                std::vector<Span>& places) const;
    // Both at once: false (no places) when the store lacks the verse.
    bool FindWithPlaces(std::uint8_t book, std::uint8_t chapter, std::uint8_t verse,
                        std::string_view word, std::string_view& text,
                        std::vector<Span>& places) const;

    std::size_t verse_count() const { return verses_.size(); }
    // The greatest chapter and verse numbers added, for the width of a reference.
    std::uint8_t max_chapter() const { return max_chapter_; }
    std::uint8_t max_verse() const { return max_verse_; }

  private:
    struct Entry {
        std::uint32_t key;          // book << 16 | chapter << 8 | verse
        std::uint32_t text;         // where its text starts in text_
        std::uint32_t words;        // its first word in words_
        std::uint32_t text_length;  // bytes
        std::uint32_t word_count;
    };
    struct Word {
        std::uint16_t begin;  // from the verse's start
        std::uint16_t hash;   // of the recorded word
        std::uint8_t length;  // of the shown bytes, at most 255
    };
    const Entry* Lookup(std::uint8_t book, std::uint8_t chapter, std::uint8_t verse) const;
    void PlacesIn(const Entry& e, std::string_view word, std::vector<Span>& places) const;

    std::string text_;
    std::vector<Word> words_;
    std::vector<Entry> verses_;
    // Where each (book, chapter) starts in verses_ (65,537 places): a lookup searches one
    // chapter's few verses instead of all of them.
    std::vector<std::uint32_t> chapters_;
    bool sealed_ = false;
    std::uint8_t max_chapter_ = 0, max_verse_ = 0;
};

// Reads the texts of the books of `books` (those of the book list) into `store` and seals it.
// A book text that does not exist is passed over (a concordance is often built of some books
// only); one that cannot be read is said through `complain` and makes it false.
bool LoadVerseStore(const BookSet& books, const ShownNames& shown, const Complaint& complain,
                    VerseStore& store);

// The 16-bit hash the store keeps of a recorded word.
std::uint16_t WordHash(std::string_view word);

}  // namespace zd::finder

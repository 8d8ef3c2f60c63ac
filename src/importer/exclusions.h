// The exclusion list that makes a build safe: every word in more verses than one concordance
// entry can hold must be excluded, or the merge stops half way ("occurs too many times"). The
// import counts, by the scanner's word rules, the verses of every word it writes, so that such
// words go into CONWORD.XCL before zdbuild ever runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zd::importer {

// The verses of every word, as zdbuild would record them.
class WordVerseCounter {
  public:
    // Counts the words of one verse's text (in the scanner's bytes); a word twice in a verse
    // counts once, as the concordance lists a verse once. Returns the words zdbuild would
    // record from the text, every occurrence (RecordedWords with no exclusion list).
    std::int64_t AddVerse(std::string_view text);

    struct Word {
        std::string word;
        std::int64_t verses = 0;
    };
    // The words whose entry would pass the merge's limit, the most frequent first.
    std::vector<Word> TooFrequent() const;

  private:
    // A word is at most 16 bytes: it is its own key, zero-padded, in a table open-addressed by
    // its hash (a Bible has some 15,000 words, counted once for each of their 800,000 places).
    struct Slot {
        std::uint64_t key[2] = {0, 0};
        std::int64_t verses = 0;  // 0: the slot is free
        std::int64_t last_verse = -1;
    };
    void Count(const std::uint64_t (&key)[2]);
    void Grow();
    std::vector<Slot> slots_ = std::vector<Slot>(1024);
    std::size_t used_ = 0;
    std::int64_t verse_ = 0;
};

// The most word records zdbuild's run sort takes from one book text: 26 run files (A to Z) of
// 3,120 records; past them the build stops with "Book too large".
inline constexpr std::int64_t kMaxBookWords = 26 * 3120;

// The words zdbuild records from `text` (in the scanner's bytes), every occurrence: a word that
// begins with a letter (one that does not goes to its BadWord file) and is not in `excluded`.
std::int64_t RecordedWords(std::string_view text, const std::vector<std::string>& excluded);

// The most verses an entry of `word` can hold.
std::int64_t MaxVersesOfWord(std::string_view word);

// Built-in lists of common function words, for --exclude-common: "english" or "spanish" (the
// Spanish words with their accents folded, as the import writes them). Empty for another name.
const std::vector<std::string>& CommonWords(std::string_view language);

}  // namespace zd::importer

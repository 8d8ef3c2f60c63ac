#include "importer/exclusions.h"

#include <algorithm>
#include <cstring>

#include "booktext/words.h"
#include "concordance/layout.h"

namespace zd::importer {
namespace {

// A cursor over one verse's text for the word rules: 0 past its end, which ends a word.
class TextCursor {
  public:
    explicit TextCursor(std::string_view text) : text_(text) {}
    std::uint8_t At() const {
        return pos_ < text_.size() ? static_cast<std::uint8_t>(text_[pos_]) : 0;
    }
    void Advance() { ++pos_; }
    bool AtEnd() const { return pos_ >= text_.size(); }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

std::int64_t MaxVersesOfWord(std::string_view word) {
    // The entry holds its marker, the word, the word's end and 3 bytes a verse.
    return (concordance::kMaxEntryInsert - 2 - static_cast<std::int64_t>(word.size())) /
           concordance::kReferenceSize;
}

namespace {

// Calls take(word) for every word of `text` by the scanner's rules, its letters lowered and cut
// at 16; an empty word (a run of other bytes) included.
template <typename Take>
void ForEachWord(std::string_view text, Take take) {
    TextCursor at(text);
    std::string word;
    while (!at.AtEnd()) {
        if (at.At() <= booktext::kBlank) {
            at.Advance();
            continue;
        }
        word.clear();
        booktext::ReadWord(at, [&](std::uint8_t c) {
            if (word.size() < booktext::kMaxWordLength) word.push_back(static_cast<char>(c));
        });
        at.Advance();  // the byte that ended the word, as the scanner steps over it
        take(word);
    }
}

bool Recorded(const std::string& word) {
    return !word.empty() && static_cast<unsigned char>(word[0]) >= 'a';
}

}  // namespace

std::int64_t WordVerseCounter::AddVerse(std::string_view text) {
    ++verse_;
    std::int64_t recorded = 0;
    TextCursor at(text);
    while (!at.AtEnd()) {
        if (at.At() <= booktext::kBlank) {
            at.Advance();
            continue;
        }
        std::uint64_t key[2] = {0, 0};
        auto* bytes = reinterpret_cast<unsigned char*>(key);
        std::size_t length = 0;
        booktext::ReadWord(at, [&](std::uint8_t c) {
            if (length < booktext::kMaxWordLength) bytes[length++] = c;
        });
        at.Advance();  // the byte that ended the word, as the scanner steps over it
        if (length == 0) continue;
        recorded += bytes[0] >= 'a' ? 1 : 0;
        Count(key);
    }
    return recorded;
}

namespace {

std::size_t Hash(const std::uint64_t (&key)[2]) {
    std::uint64_t h = (key[0] ^ (key[1] * 0x9E3779B97F4A7C15u)) * 0xFF51AFD7ED558CCDu;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

}  // namespace

void WordVerseCounter::Count(const std::uint64_t (&key)[2]) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.verses == 0) {
            slot.key[0] = key[0];
            slot.key[1] = key[1];
            slot.verses = 1;
            slot.last_verse = verse_;
            if (++used_ * 2 > slots_.size()) Grow();
            return;
        }
        if (slot.key[0] == key[0] && slot.key[1] == key[1]) {
            if (slot.last_verse != verse_) {
                slot.last_verse = verse_;
                ++slot.verses;
            }
            return;
        }
    }
}

void WordVerseCounter::Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.verses == 0) continue;
        std::size_t i = Hash(slot.key) & mask;
        while (slots_[i].verses != 0) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

std::int64_t RecordedWords(std::string_view text, const std::vector<std::string>& excluded) {
    std::int64_t recorded = 0;
    ForEachWord(text, [&](const std::string& word) {
        if (Recorded(word) && std::find(excluded.begin(), excluded.end(), word) == excluded.end())
            ++recorded;
    });
    return recorded;
}

std::vector<WordVerseCounter::Word> WordVerseCounter::TooFrequent() const {
    std::vector<Word> over;
    for (const Slot& slot : slots_) {
        if (slot.verses == 0) continue;
        const char* bytes = reinterpret_cast<const char*>(slot.key);
        std::string word(bytes, strnlen(bytes, sizeof slot.key));
        if (slot.verses > MaxVersesOfWord(word)) over.push_back({word, slot.verses});
    }
    std::sort(over.begin(), over.end(), [](const Word& a, const Word& b) {
        return a.verses != b.verses ? a.verses > b.verses : a.word < b.word;
    });
    return over;
}

const std::vector<std::string>& CommonWords(std::string_view language) {
    // English: the function words of the KJV corpus list (articles, pronouns, prepositions,
    // conjunctions, forms of "be" and "shall"), which also serve modern English texts.
    static const std::vector<std::string> kEnglish = {
        "the",  "and",   "of",   "a",     "an",   "are",  "as",  "at",  "be",    "but",
        "by",   "for",   "from", "he",    "her",  "him",  "his", "i",   "in",    "is",
        "it",   "me",    "my",   "not",   "o",    "on",   "our", "she", "shall", "that",
        "thee", "their", "them", "they",  "this", "thou", "thy", "to",  "unto",  "us",
        "was",  "we",    "were", "which", "with", "ye",   "you", "your"};
    // Spanish: articles, pronouns, prepositions, conjunctions and forms of "ser" and "haber",
    // accents folded ("él" is "el", "más" is "mas").
    static const std::vector<std::string> kSpanish = {
        "de",   "la",  "que",   "el",    "y",     "a",    "en",   "los",   "las",    "del",
        "se",   "un",  "una",   "por",   "con",   "no",   "su",   "sus",   "para",   "al",
        "lo",   "le",  "les",   "me",    "te",    "nos",  "os",   "mi",    "tu",     "yo",
        "como", "mas", "o",     "pero",  "si",    "es",   "son",  "fue",   "era",    "ha",
        "han",  "he",  "habia", "ser",   "este",  "esta", "ella", "ellos", "porque", "cuando",
        "pues", "ni",  "sobre", "entre", "hasta", "sin"};
    static const std::vector<std::string> kNone;
    if (language == "english") return kEnglish;
    if (language == "spanish") return kSpanish;
    return kNone;
}

}  // namespace zd::importer

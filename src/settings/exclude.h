// The exclusion list: words zdbuild never indexes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "booktext/words.h"
#include "platform/status.h"

namespace zd::settings {

inline constexpr int kMaxExclude = 100;

// The words of one run's exclusion list, as LoadExcludeList read them. Empty when made.
class ExcludeList {
  public:
    // True when `word` equals one of the entries exactly (same length, same characters).
    bool IsExcluded(std::string_view word) const;
    // The same for a word that stands in a zero-filled 16-byte field (a scanned word record):
    // `word` points at the field and has no zero byte; none of the field is copied.
    bool IsExcludedField(std::string_view word) const;
    // How many entries are loaded, and entry i (0 to Count() - 1) in the list's order.
    int Count() const { return count_; }
    std::string_view Word(int i) const { return {words_[i].text, words_[i].length}; }

  private:
    friend platform::Status LoadExcludeList(std::string_view name, ExcludeList& list);
    // An entry longer than the longest word could never match.
    static constexpr std::size_t kMaxWord = booktext::kMaxWordLength;

    // Fixed-size entries: IsExcluded runs for every scanned word and must not allocate.
    struct Entry {
        char text[kMaxWord];
        std::size_t length;
    };
    // The entries again as two 8-byte numbers each (the text zero-filled to 16 bytes) and the
    // length, in an open-addressed table of more than twice as many slots as entries: a word is
    // compared with the entries of its slot and the few behind it, up to an empty one.
    struct Key {
        std::uint64_t low = 0, high = 0;
        std::uint64_t length = 0;  // the entry's length + 1; 0 marks an empty slot
        bool operator==(const Key&) const = default;
    };
    static constexpr std::size_t kSlots = 256;
    static_assert(kSlots > 2 * kMaxExclude && (kSlots & (kSlots - 1)) == 0);
    static Key KeyOf(const char* text, std::size_t length);
    static std::size_t SlotOf(const Key& key);
    bool Holds(const Key& key) const;
    void Index();

    Entry words_[kMaxExclude] = {};
    int count_ = 0;
    Key slots_[kSlots] = {};
};

// Inline: zdbuild asks them of every word it scans.
inline std::size_t ExcludeList::SlotOf(const Key& key) {
    std::uint64_t mixed =
        (key.low ^ (key.high * 0x9E3779B97F4A7C15u) ^ key.length) * 0xC2B2AE3D27D4EB4Fu;
    return static_cast<std::size_t>(mixed >> 56) & (kSlots - 1);
}

inline bool ExcludeList::Holds(const Key& key) const {
    for (std::size_t slot = SlotOf(key);; slot = (slot + 1) & (kSlots - 1)) {
        const Key& here = slots_[slot];
        if (here == key) return true;
        if (here.length == 0) return false;
    }
}

inline bool ExcludeList::IsExcludedField(std::string_view word) const {
    Key key;
    std::memcpy(&key.low, word.data(), sizeof key.low);
    std::memcpy(&key.high, word.data() + sizeof key.low, sizeof key.high);
    key.length = word.size() + 1;
    return Holds(key);
}

// Reads the exclusion file `name` into `list`, one entry per line (first 16 characters, A-Z
// lowered, nothing trimmed). A missing file leaves the list empty. Past 100 lines: a stop with
// "Only 100 words can be excluded."; a file that cannot be opened or read: a run-time error
// naming it. The list is empty after either.
platform::Status LoadExcludeList(std::string_view name, ExcludeList& list);

}  // namespace zd::settings

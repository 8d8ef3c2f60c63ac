/*
 * Loads the exclusion words and answers whether a word is among them. LoadExcludeList fills words_
 * and count_, then Index hashes them into slots_, and the lookups search only slots_. So Index has
 * to run after each change to words_ or count_, on the failure paths too, or lookups would answer
 * from the old list.
 */
#include "settings/exclude.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/block_reader.h"
#include "platform/dos_error.h"
#include "platform/file.h"

namespace zd::settings {

using platform::File;
using platform::kFileNotFound;
using platform::kPathNotFound;
using platform::Status;
using platform::TextReader;

// `length` must not pass 16, the size of the buffer. Storing length + 1 keeps an empty line (1)
// apart from an empty slot (0).
ExcludeList::Key ExcludeList::KeyOf(const char* text, std::size_t length) {
    char bytes[2 * sizeof(std::uint64_t)] = {};
    if (length != 0) std::memcpy(bytes, text, length);
    Key key;
    std::memcpy(&key.low, bytes, sizeof key.low);
    std::memcpy(&key.high, bytes + sizeof key.low, sizeof key.high);
    key.length = length + 1;
    return key;
}

void ExcludeList::Index() {
    std::fill(std::begin(slots_), std::end(slots_), Key{});
    for (int k = 0; k < count_; ++k) {
        Key key = KeyOf(words_[k].text, words_[k].length);
        // Stops on an equal key too, so a repeated word takes one slot; with at most 100 of 256
        // slots filled, a free one is always found.
        std::size_t slot = SlotOf(key);
        while (slots_[slot].length != 0 && !(slots_[slot] == key)) slot = (slot + 1) & (kSlots - 1);
        slots_[slot] = key;
    }
}

Status LoadExcludeList(std::string_view name, ExcludeList& list) {
    list.count_ = 0;
    list.Index();
    File file;
    // Only a missing file is an empty list: one that exists and cannot be read would let its
    // words into the master for good.
    if (int error = file.OpenRead(name); error != 0) {
        if (error == kFileNotFound || error == kPathNotFound) return Status::Ok();
        return Status::RuntimeError(error, std::string(name));
    }
    TextReader reader(file);
    while (!reader.AtEnd()) {
        // Tested while text remains, so exactly 100 lines pass and a 101st stops the load.
        if (list.count_ + 1 > kMaxExclude) {
            list.count_ = 0;
            list.Index();
            return Status::Stop("Only " + std::to_string(kMaxExclude) + " words can be excluded.");
        }
        std::string line = reader.ReadLine();
        ExcludeList::Entry& entry = list.words_[list.count_++];
        entry.length = std::min(line.size(), ExcludeList::kMaxWord);
        for (std::size_t i = 0; i < entry.length; ++i) {
            char c = line[i];
            entry.text[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    if (reader.error() != 0) {
        list.count_ = 0;
        list.Index();
        return Status::RuntimeError(reader.error(), std::string(name));
    }
    file.Close();
    list.Index();
    return Status::Ok();
}

bool ExcludeList::IsExcluded(std::string_view word) const {
    // Has to come before KeyOf, whose buffer holds 16 bytes.
    if (word.size() > kMaxWord) return false;
    return Holds(KeyOf(word.data(), word.size()));
}

}  // namespace zd::settings

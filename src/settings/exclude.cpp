#include "settings/exclude.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/block_reader.h"
#include "platform/dos_error.h"
#include "platform/file.h"

namespace zd {

ExcludeList::Key ExcludeList::KeyOf(const char* text, std::size_t length) {
    char bytes[2 * sizeof(std::uint64_t)] = {};
    if (length != 0) std::memcpy(bytes, text, length);
    Key key;
    std::memcpy(&key.low, bytes, sizeof key.low);
    std::memcpy(&key.high, bytes + sizeof key.low, sizeof key.high);
    return key;
}

void ExcludeList::IndexByLength() {
    std::fill(std::begin(first_), std::end(first_), 0);
    for (int k = 0; k < count_; ++k) ++first_[words_[k].length + 1];
    for (std::size_t n = 1; n < std::size(first_); ++n) first_[n] += first_[n - 1];
    int next[kMaxWord + 1];
    std::copy_n(first_, kMaxWord + 1, next);
    for (int k = 0; k < count_; ++k) {
        const Entry& entry = words_[k];
        keys_[next[entry.length]++] = KeyOf(entry.text, entry.length);
    }
}

Status LoadExcludeList(std::string_view name, ExcludeList& list) {
    list.count_ = 0;
    list.IndexByLength();
    File file;
    // Only a missing file is an empty list: one that exists and cannot be read would let its
    // words into the master for good.
    if (int error = file.OpenRead(name); error != 0) {
        if (error == kFileNotFound || error == kPathNotFound) return Status::Ok();
        return Status::RuntimeError(error, std::string(name));
    }
    TextReader reader(file);
    while (!reader.AtEnd()) {
        if (list.count_ + 1 > kMaxExclude) {
            list.count_ = 0;
            list.IndexByLength();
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
        list.IndexByLength();
        return Status::RuntimeError(reader.error(), std::string(name));
    }
    file.Close();
    list.IndexByLength();
    return Status::Ok();
}

bool ExcludeList::IsExcluded(std::string_view word) const {
    if (word.size() > kMaxWord) return false;
    int first = first_[word.size()], end = first_[word.size() + 1];
    if (first == end) return false;
    Key key = KeyOf(word.data(), word.size());
    for (int k = first; k < end; ++k) {
        if (keys_[k] == key) return true;
    }
    return false;
}

}  // namespace zd

#include "settings/exclude.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "booktext/words.h"
#include "platform/block_reader.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "settings/settings.h"

namespace zd {

namespace {

// An entry longer than the longest word could never match.
constexpr std::size_t kMaxExcludeWord = booktext::kMaxWordLength;

// Fixed-size entries: IsExcluded runs for every scanned word and must not allocate.
struct ExcludeEntry {
    char text[kMaxExcludeWord];
    std::size_t length;
};

ExcludeEntry g_words[kMaxExclude];
int g_count = 0;

// The entries again as two 8-byte numbers each (the text zero-filled to 16 bytes), grouped by
// length: a word is compared only with the entries of its own length, two compares each.
struct ExcludeKey {
    std::uint64_t low, high;
    bool operator==(const ExcludeKey&) const = default;
};
ExcludeKey g_keys[kMaxExclude];
int g_first[kMaxExcludeWord + 2] = {};  // the entries of length n are g_keys[g_first[n], g_first[n + 1])

ExcludeKey KeyOf(const char* text, std::size_t length) {
    char bytes[2 * sizeof(std::uint64_t)] = {};
    if (length != 0) std::memcpy(bytes, text, length);
    ExcludeKey key;
    std::memcpy(&key.low, bytes, sizeof key.low);
    std::memcpy(&key.high, bytes + sizeof key.low, sizeof key.high);
    return key;
}

void IndexByLength() {
    std::fill(std::begin(g_first), std::end(g_first), 0);
    for (int k = 0; k < g_count; ++k) ++g_first[g_words[k].length + 1];
    for (std::size_t n = 1; n < std::size(g_first); ++n) g_first[n] += g_first[n - 1];
    int next[kMaxExcludeWord + 1];
    std::copy_n(g_first, kMaxExcludeWord + 1, next);
    for (int k = 0; k < g_count; ++k) {
        const ExcludeEntry& entry = g_words[k];
        g_keys[next[entry.length]++] = KeyOf(entry.text, entry.length);
    }
}

}  // namespace

Status LoadExcludeList() {
    g_count = 0;
    IndexByLength();
    File file;
    // Only a missing file is an empty list: one that exists and cannot be read would let its
    // words into the master for good.
    if (int error = file.OpenRead(Settings.ExcludeName); error != 0) {
        if (error == kFileNotFound || error == kPathNotFound) return Status::Ok();
        return Status::RuntimeError(error, Settings.ExcludeName);
    }
    TextReader reader(file);
    while (!reader.AtEnd()) {
        if (g_count + 1 > kMaxExclude) {
            g_count = 0;
            return Status::Stop("Only " + std::to_string(kMaxExclude) + " words can be excluded.");
        }
        std::string line = reader.ReadLine();
        ExcludeEntry& entry = g_words[g_count++];
        entry.length = std::min(line.size(), kMaxExcludeWord);
        for (std::size_t i = 0; i < entry.length; ++i) {
            char c = line[i];
            entry.text[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    if (reader.error() != 0) {
        g_count = 0;
        return Status::RuntimeError(reader.error(), Settings.ExcludeName);
    }
    file.Close();
    IndexByLength();
    return Status::Ok();
}

bool IsExcluded(std::string_view word) {
    if (word.size() > kMaxExcludeWord) return false;
    int first = g_first[word.size()], end = g_first[word.size() + 1];
    if (first == end) return false;
    ExcludeKey key = KeyOf(word.data(), word.size());
    for (int k = first; k < end; ++k) {
        if (g_keys[k] == key) return true;
    }
    return false;
}

int ExcludeCount() { return g_count; }

}  // namespace zd

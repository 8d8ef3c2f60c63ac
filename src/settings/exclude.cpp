#include "settings/exclude.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/block_reader.h"
#include "platform/file.h"
#include "platform/process.h"
#include "settings/settings.h"

namespace zd {

namespace {

constexpr std::size_t kMaxExcludeWord = 16;

// Fixed-size entries: IsExcluded runs for every scanned word and must not allocate.
struct ExcludeEntry {
    char text[kMaxExcludeWord];
    std::size_t length;
};

ExcludeEntry g_words[kMaxExclude];
int g_count = 0;

}  // namespace

void LoadExcludeList() {
    g_count = 0;
    File file;
    // Only a missing file is an empty list: one that exists and cannot be read would let its
    // words into the master for good.
    if (int error = file.OpenRead(Settings.ExcludeName); error != 0) {
        if (error == kFileNotFound || error == kPathNotFound) return;
        RuntimeError(error, Settings.ExcludeName);
    }
    TextReader reader(file);
    while (!reader.AtEnd()) {
        if (g_count + 1 > kMaxExclude) {
            console::WriteLine("Only " + std::to_string(kMaxExclude) + " words can be excluded.");
            Stop();
        }
        std::string line = reader.ReadLine();
        ExcludeEntry& entry = g_words[g_count++];
        entry.length = std::min(line.size(), kMaxExcludeWord);
        for (std::size_t i = 0; i < entry.length; ++i) {
            char c = line[i];
            entry.text[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    if (reader.error() != 0) RuntimeError(reader.error(), Settings.ExcludeName);
    file.Close();
}

bool IsExcluded(std::string_view word) {
    for (int k = 0; k < g_count; ++k) {
        const ExcludeEntry& entry = g_words[k];
        if (entry.length == word.size() &&
            (word.empty() || std::memcmp(entry.text, word.data(), word.size()) == 0)) {
            return true;
        }
    }
    return false;
}

int ExcludeCount() { return g_count; }

}  // namespace zd

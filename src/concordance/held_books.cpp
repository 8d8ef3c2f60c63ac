/*
 * Walks the master entry by entry with ReadEntry and sets one bit for the first byte of each
 * 3-byte reference.
 */
#include "concordance/held_books.h"

#include <cstdint>

#include "concordance/reader.h"
#include "platform/block_reader.h"
#include "platform/file.h"

namespace zd::concordance {

using platform::BlockReader;
using platform::File;

std::optional<HeldBooks> BooksHeld(std::string_view dos_name) {
    File file;
    if (file.OpenRead(dos_name) != 0) return std::nullopt;
    BlockReader source(file);
    HeldBooks held;
    ConcordanceEntry entry;
    while (ReadEntry(source, entry) == EntryStatus::kEntry) {
        const std::string& refs = entry.references;
        for (std::size_t at = 0; at + kReferenceSize <= refs.size(); at += kReferenceSize) {
            // Without the unsigned cast a book above 127 could turn negative and become an index
            // far outside the set.
            held.set(static_cast<std::uint8_t>(refs[at]));
        }
    }
    (void)file.Close();
    return held;
}

}  // namespace zd::concordance

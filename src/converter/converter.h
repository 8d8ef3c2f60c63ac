// zdconv: converts a concordance file of the version 2 layout into the version 3 layout that
// zdbuild writes (concordance/layout.h), in one streaming pass.
//
// Version 2 layout: no markers. An entry is its word's letters (bytes 1 to 188) followed
// directly by its references, three bytes each: the book number plus 188 (189 to 255), then the
// chapter and the verse byte, never classified. A 0 where a letter or a book byte may stand, or
// the physical end of the file, ends the data. A first byte of 255 marks a file that is already
// in the version 3 layout.
//
// The output is every entry as 255, the word, 254 and the references with 188 taken off each
// book byte, followed by one 0 byte. Version 3 keeps 0, 254 and 255 for its separators, so a
// chapter or verse byte of those values, a reference cut off by the end of the data, or a word
// the data end behind before its first reference stops the conversion: written out, each would
// make readers lose or garble the rest of the concordance, or take the final 0 into a word. So
// do data that begin with a reference (the entry would have no word) and a 188 directly behind a
// reference: there it opens no entry and is no book byte, and copied out it would stand among
// the references, which would no longer be whole 3-byte references.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "concordance/record.h"
#include "platform/file.h"

namespace zd::converter {

// Both files are moved in blocks of this size, one request per block, through one input and
// one output buffer: the working memory stays two blocks whatever the size of the file.
inline constexpr std::size_t kBlockSize = 32000;
// A version 2 book byte is the book number plus this; it also splits letters from book bytes.
inline constexpr int kBookOffset = 188;
// The current word is shown with at most this many characters.
inline constexpr std::size_t kShownWordLength = 17;

enum class Outcome {
    kDone,              // converted; the output ends with its single 0 byte
    kAlreadyConverted,  // the first input byte is 255; nothing was written
    kWriteFailed,       // a block was written short; `error`, `written` and `wanted` tell how
    kReadFailed,        // a read of the input failed with `error`; `output` is incomplete
    // The input holds what version 3 cannot store; `offset`, `value` and `word` tell where.
    // `output` is incomplete: it keeps the blocks written before.
    kSeparatorInReference,    // a chapter or verse byte 0, 254 or 255 (`value`) at `offset`
    kEndInsideReference,      // the data end at `offset`, inside a reference
    kEndBehindWord,           // the data end at `offset`, behind a word that has no reference
    kReferenceBeforeWord,     // the data begin with a book byte (`offset` 0): no word for it
    kByte188BehindReference,  // a 188 at `offset`, directly behind a reference of `word`
    kStrayZero,               // a 0 at `offset` that is not the input's last byte
};

struct Result {
    Outcome outcome = Outcome::kDone;
    std::uint64_t input_count = 0;    // bytes read so far
    std::uint64_t output_count = 0;   // bytes written so far
    int error = 0;                    // DOS error number of the failed read or write (0: disk full)
    std::size_t written = 0;          // bytes the failed write put to the file
    std::size_t wanted = 0;           // bytes that write was asked to put (BufOutSize)
    std::uint64_t offset = 0;         // input offset (0 for the first byte) of the faulty input
    int value = 0;                    // the byte that cannot be stored
    std::string word;                 // the entry's word: its first 17 bytes, "..." if longer
    concordance::MasterState master;  // the output as written: its size and checksum (the record)
};

// Converts `input` (open for reading, at its start) into `output` (open for writing, empty).
// Updates the screen as it goes: "In  " and the input count at row 4, column 5 after every read,
// "Out " and the output count at row 5, column 5 after every write, and the current word at
// row 7, column 5 when an entry's first reference is met. On a failure it returns at once,
// with the cursor where the last of these left it; the caller reports the failure there.
// Throws std::bad_alloc when the two buffers cannot be reserved.
Result Convert(platform::File& input, platform::File& output);

// A count right-aligned in 8 columns (wider when it needs more).
std::string Count8(std::uint64_t count);

// The program zdconv: the command line (input name, output name), the screen, both files, the
// conversion, the summary. Ends the program through Finish, Stop or RuntimeError. The
// conversion goes into ZDCONV.$$$ beside the output and replaces the output only once whole and
// flushed; on every stop the output is as it was (or absent) and the temporary file is removed.
int Run(std::span<const std::string_view> arguments);

}  // namespace zd::converter

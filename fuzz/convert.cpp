// zdconv over arbitrary version 2 input, through the whole program (command line, screen, both
// files). Where the input is plainly well formed - every entry a word and whole references that
// version 3 can store - the output must be exactly the version 3 form of the same entries, as
// worked out here from the layout's description; any other input must stop it. The input is
// converted as it is, and behind an entry of "a" whose references bring the input's middle to
// the first boundary of the 32,000-byte input blocks, and of the output blocks (which stand a
// few bytes earlier: the output has its 255 and 254). Every completed conversion must read back
// alike through ReadEntry and zdfind's reader. The output names an existing file each time: a
// stop must leave it as it was, and no conversion may leave its temporary file behind.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "concordance/reader.h"
#include "converter/converter.h"
#include "finder/finder.h"
#include "fuzz_support.h"
#include "platform/block_reader.h"

namespace {

constexpr char kInput[] = "OLD.CON";
constexpr char kOutput[] = "NEW.CON";
constexpr char kTemporary[] = "ZDCONV.$$$";
constexpr char kOldOutput[] = "the concordance the output replaces";

// What zdconv must write for `in` (not already converted), walking it as the version 2 layout
// reads; none where it must stop: a chapter or verse byte version 3 cannot store (0, 254 or
// 255), a reference the end of the data cuts off, a word the data end behind before its first
// reference, data that begin with a reference, a 188 directly behind a reference (it opens no
// entry there and is no book byte), or a 0 that is not the input's last byte. The output opens
// with a marker whatever follows, so data that end at once give 255 and 0.
ZD_FUZZ_HARNESS std::optional<std::string> ExpectedOutput(std::string_view in) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(in.data());
    const std::size_t size = in.size();
    const int offset = zd::converter::kBookOffset;
    // A 0 ends the data only as the input's last byte; anywhere else it stops the conversion.
    if (const void* zero = std::memchr(bytes, 0, size);
        zero != nullptr && zero != bytes + size - 1) {
        return std::nullopt;
    }
    if (size == 0 || bytes[0] == 0) return std::string("\xff\0", 2);
    // Written through a pointer: the output is at most twice the input and the final 0.
    std::string out(2 * size + 1, '\0');
    char* put = out.data();
    std::size_t at = 0;
    while (at < size && bytes[at] != 0) {
        // Behind a reference only 1 to 187 open an entry; at the start any letter does.
        if (at > 0 && bytes[at] == offset) return std::nullopt;
        *put++ = '\xff';
        const std::size_t word = at;
        while (at < size && bytes[at] != 0 && bytes[at] <= offset) {
            *put++ = static_cast<char>(bytes[at++]);
        }
        if (at == word) return std::nullopt;                    // references before any word
        if (at == size || bytes[at] == 0) return std::nullopt;  // a word the data end behind
        *put++ = '\xfe';
        while (at < size && bytes[at] > offset) {
            if (at + 3 > size) return std::nullopt;  // a reference cut off by the end
            for (std::size_t k = 1; k <= 2; ++k) {
                if (bytes[at + k] == 0 || bytes[at + k] >= 254) return std::nullopt;
            }
            *put++ = static_cast<char>(bytes[at] - offset);
            *put++ = static_cast<char>(bytes[at + 1]);
            *put++ = static_cast<char>(bytes[at + 2]);
            at += 3;
        }
    }
    *put++ = '\0';
    out.resize(static_cast<std::size_t>(put - out.data()));
    return out;
}

// Every conversion zdconv completes must be read by the other tools alike: the builder's
// ReadEntry, with whole references behind every word, and - when the words ascend, as in any
// real concordance - zdfind's checked reader, with the same entries and no damage.
void CheckReaders(std::string_view output) {
    std::vector<zd::concordance::ConcordanceEntry> entries;
    zd::platform::MemoryReader source(output);
    zd::concordance::ConcordanceEntry entry;
    bool ascending = true;
    while (zd::concordance::ReadEntry(source, entry) == zd::concordance::EntryStatus::kEntry) {
        ZD_FUZZ_CHECK(!entry.word.empty());
        ZD_FUZZ_CHECK(!entry.references.empty() && entry.references.size() % 3 == 0);
        if (!entries.empty() &&
            zd::concordance::CompareWords(entries.back().word, entry.word) >= 0) {
            ascending = false;
        }
        const auto* refs = reinterpret_cast<const std::uint8_t*>(entry.references.data());
        for (std::size_t at = 3; at < entry.references.size(); at += 3) {
            if (zd::concordance::CompareReferences(refs + at - 3, refs + at) >= 0)
                ascending = false;
        }
        entries.push_back(entry);
    }
    ZD_FUZZ_CHECK(source.offset() + 1 == output.size());  // only the final 0 is left
    if (!ascending) return;
    zd::platform::MemoryReader bytes(output);
    zd::concordance::EntryReader<zd::platform::MemoryReader> reader(bytes);
    for (const zd::concordance::ConcordanceEntry& want : entries) {
        ZD_FUZZ_CHECK(reader.Next(entry) == zd::concordance::ReadStatus::kEntry);
        ZD_FUZZ_CHECK(entry.word == want.word && entry.references == want.references);
    }
    ZD_FUZZ_CHECK(reader.Next(entry) == zd::concordance::ReadStatus::kEnd);
}

void CheckConversion(std::string_view input) {
    zd::fuzz::WriteFile(kInput, input);
    zd::fuzz::WriteFile(kOutput, kOldOutput);
    const std::size_t size = input.size();

    const std::string_view arguments[] = {"OLD.CON", "NEW.CON"};
    int status = -1;
    try {
        zd::converter::Run(arguments);
    } catch (const zd::platform::ProgramExit& stop) {
        status = stop.status;
    }
    const bool converted_already = size > 0 && static_cast<std::uint8_t>(input[0]) == 255;
    const std::optional<std::string> expected =
        converted_already ? std::nullopt : ExpectedOutput(input);
    ZD_FUZZ_CHECK(status == (expected ? zd::platform::kExitDone : zd::platform::kExitStopped));
    ZD_FUZZ_CHECK(zd::fuzz::ReadFile(kInput) == input);
    ZD_FUZZ_CHECK(!zd::fuzz::Exists(kTemporary));
    std::string output = zd::fuzz::ReadFile(kOutput);
    if (!expected) {
        ZD_FUZZ_CHECK(output == kOldOutput);
        return;
    }
    ZD_FUZZ_CHECK(output == *expected);
    CheckReaders(output);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zd::fuzz::StartInput();
    std::string_view input = zd::fuzz::AsText(data, size);
    CheckConversion(input);
    // The filler is one entry of "a" with as many references as it takes (3 bytes in and out
    // each), so that the padding costs little more than its copy.
    for (std::size_t boundary : {zd::converter::kBlockSize, zd::converter::kBlockSize - 16}) {
        std::string padded = zd::fuzz::PadToBlockBoundary("a", "\xbd\x01\x01", 3, input, boundary);
        if (!padded.empty()) CheckConversion(padded);
    }
    return 0;
}

// zdconv over arbitrary version 2 input, through the whole program (command line, screen, both
// files). Where the input is plainly well formed - every entry a word and whole references -
// the output must be exactly the version 3 form of the same entries, as worked out here from
// the layout's description. The input is converted as it is, and behind an entry of "a" whose
// references bring the input's middle to the first boundary of the 32,000-byte input blocks, and
// of the output blocks (which stand a few bytes earlier: the output has its 255 and 254). A
// completed conversion of well-formed input must read back alike through ReadEntry and zdfind's
// reader. The output names an existing file each time: a stop must leave it as it was, and no
// conversion may leave its temporary file behind.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builder/concordance_file.h"
#include "converter/converter.h"
#include "finder/finder.h"
#include "fuzz_support.h"

namespace {

constexpr char kInput[] = "OLD.CON";
constexpr char kOutput[] = "NEW.CON";
constexpr char kTemporary[] = "ZDCONV.$$$";
constexpr char kOldOutput[] = "the concordance the output replaces";

// The output opens with a marker whatever follows, so data that ends at once gives 255 and 0.
// A letter 188 is left out: behind a reference it opens no entry, a case of its own.
ZD_FUZZ_HARNESS std::optional<std::string> ExpectedOutput(std::string_view in) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(in.data());
    const std::size_t size = in.size();
    const int offset = zd::converter::kBookOffset;
    if (size == 0 || bytes[0] == 0) return std::string("\xff\0", 2);
    // Written through a pointer: the output is at most twice the input and the final 0.
    std::string out(2 * size + 1, '\0');
    char* put = out.data();
    std::size_t at = 0;
    while (at < size && bytes[at] != 0) {
        *put++ = '\xff';
        const std::size_t word = at;
        while (at < size && bytes[at] != 0 && bytes[at] <= offset) {
            if (bytes[at] == offset) return std::nullopt;
            *put++ = static_cast<char>(bytes[at++]);
        }
        if (at == word) return std::nullopt;  // references before any word
        *put++ = '\xfe';
        const std::size_t refs = at;
        while (at < size && bytes[at] > offset) {
            if (at + 3 > size) return std::nullopt;  // a reference cut off by the end
            *put++ = static_cast<char>(bytes[at] - offset);
            *put++ = static_cast<char>(bytes[at + 1]);
            *put++ = static_cast<char>(bytes[at + 2]);
            at += 3;
        }
        if (at == refs) return std::nullopt;  // a word the data ends behind
    }
    *put++ = '\0';
    out.resize(static_cast<std::size_t>(put - out.data()));
    return out;
}

// Whether zdconv must stop, walking the input as the version 2 layout reads: a chapter or verse
// byte version 3 cannot store (0, 254 or 255), a reference the end of the data cuts off, or a
// word the data end behind before its first reference.
ZD_FUZZ_HARNESS bool MustStop(std::string_view in) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(in.data());
    const std::size_t size = in.size();
    const int offset = zd::converter::kBookOffset;
    bool pending = true, letters = false;  // a word without a reference yet; letters in it
    std::size_t at = 0;
    while (at < size && bytes[at] != 0) {
        if (bytes[at] <= offset) {
            letters = letters || pending;
            ++at;
            continue;
        }
        for (std::size_t k = 1; k <= 2; ++k) {
            if (at + k >= size || bytes[at + k] == 0 || bytes[at + k] >= 254) return true;
        }
        at += 3;
        pending = at < size && bytes[at] >= 1 && bytes[at] < offset;
        letters = false;
    }
    return pending && letters;
}

// What zdconv writes from well-formed input must be read by the other tools alike: the builder's
// ReadEntry, and - when the words ascend, as in any real concordance - zdfind's checked reader,
// with the same entries and no damage.
void CheckReaders(std::string_view output) {
    std::vector<zd::ConcordanceEntry> entries;
    zd::MemorySource source(output);
    zd::ConcordanceEntry entry;
    bool ascending = true;
    while (zd::ReadEntry(source, entry) == zd::EntryStatus::kEntry) {
        ZD_FUZZ_CHECK(!entry.references.empty() && entry.references.size() % 3 == 0);
        if (!entries.empty() && zd::CompareWords(entries.back().word, entry.word) >= 0) ascending = false;
        entries.push_back(entry);
    }
    ZD_FUZZ_CHECK(source.position() + 1 == output.size());  // only the final 0 is left
    if (!ascending) return;
    zd::finder::BytesSource bytes(output);
    zd::finder::EntryReader<zd::finder::BytesSource> reader(bytes);
    for (const zd::ConcordanceEntry& want : entries) {
        ZD_FUZZ_CHECK(reader.Next(entry) == zd::finder::ReadStatus::kEntry);
        ZD_FUZZ_CHECK(entry.word == want.word && entry.references == want.references);
    }
    ZD_FUZZ_CHECK(reader.Next(entry) == zd::finder::ReadStatus::kEnd);
}

void CheckConversion(std::string_view input) {
    zd::fuzz::WriteFile(kInput, input);
    zd::fuzz::WriteFile(kOutput, kOldOutput);
    const std::size_t size = input.size();

    char program[] = "zdconv", in_name[] = "OLD.CON", out_name[] = "NEW.CON";
    char* argv[] = {program, in_name, out_name, nullptr};
    int status = -1;
    try {
        zd::converter::RunProgram(3, argv);
    } catch (const zd::fuzz::Stopped& stop) {
        status = stop.status;
    }
    const bool converted_already = size > 0 && static_cast<std::uint8_t>(input[0]) == 255;
    const bool must_stop = !converted_already && MustStop(input);
    ZD_FUZZ_CHECK(status == (converted_already || must_stop ? zd::kExitStopped : zd::kExitDone));
    ZD_FUZZ_CHECK(zd::fuzz::ReadFile(kInput) == input);
    ZD_FUZZ_CHECK(!zd::fuzz::Exists(kTemporary));
    std::string output = zd::fuzz::ReadFile(kOutput);
    if (converted_already || must_stop) {
        ZD_FUZZ_CHECK(output == kOldOutput);
        return;
    }
    ZD_FUZZ_CHECK(!output.empty() && output.back() == '\0');
    if (std::optional<std::string> expected = ExpectedOutput(input)) {
        ZD_FUZZ_CHECK(output == *expected);
        CheckReaders(output);
    }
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

// The concordance reader and the verification over arbitrary master files. ReadEntry is read
// from memory and from the file in blocks of several sizes, which must all give the same
// entries; with a small limit it must give the same entries up to the first that is too long,
// and call that one too long only when it is. Then the verification pass reads the same file.
// All of it runs again on the bytes put behind an entry of "a" whose references bring their
// middle to the boundary of the first two 32,000-byte blocks.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "builder/verify.h"
#include "concordance/reader.h"
#include "fuzz_support.h"
#include "platform/block_reader.h"
#include "platform/file.h"
#include "settings/settings.h"

namespace {

using zd::concordance::EntryStatus;

constexpr char kMaster[] = "MASTER.CON";

struct Read {
    EntryStatus status;
    zd::concordance::ConcordanceEntry entry;
    std::size_t consumed;  // bytes of the entry after its markers (from memory only)
};

std::vector<Read> ReadAllFromMemory(std::string_view bytes, std::size_t limit) {
    std::vector<Read> reads;
    zd::platform::MemoryReader source(bytes);
    for (;;) {
        std::size_t start = source.offset();
        while (start < bytes.size() &&
               static_cast<std::uint8_t>(bytes[start]) == zd::concordance::kEntryMarker)
            ++start;
        Read read{EntryStatus::kEnd, {}, 0};
        read.status = zd::concordance::ReadEntry(source, read.entry, limit);
        read.consumed = source.offset() - start;
        reads.push_back(read);
        if (read.status != EntryStatus::kEntry) break;
        ZD_FUZZ_CHECK(read.consumed > 0);  // every entry moves the reader on
    }
    return reads;
}

void CheckFileReads(const std::vector<Read>& expected, std::size_t block_size) {
    zd::platform::File file;
    ZD_FUZZ_CHECK(file.OpenRead(kMaster) == 0);
    zd::platform::BlockReader source(file, block_size);
    zd::concordance::ConcordanceEntry entry;
    for (const Read& want : expected) {
        EntryStatus status = zd::concordance::ReadEntry(source, entry);
        ZD_FUZZ_CHECK(status == want.status);
        if (status != EntryStatus::kEntry) break;
        ZD_FUZZ_CHECK(entry.word == want.entry.word);
        ZD_FUZZ_CHECK(entry.references == want.entry.references);
    }
    ZD_FUZZ_CHECK(source.error() == 0);
    file.Close();
}

void CheckLimit(const std::vector<Read>& unlimited, std::string_view bytes, std::size_t limit) {
    std::vector<Read> limited = ReadAllFromMemory(bytes, limit);
    for (std::size_t i = 0; i < limited.size(); ++i) {
        ZD_FUZZ_CHECK(i < unlimited.size());
        const Read& got = limited[i];
        const Read& want = unlimited[i];
        if (got.status == EntryStatus::kTooLong) {
            ZD_FUZZ_CHECK(want.status == EntryStatus::kEntry && want.consumed > limit);
            ZD_FUZZ_CHECK(i + 1 == limited.size());
            return;
        }
        ZD_FUZZ_CHECK(got.status == want.status);
        if (want.status == EntryStatus::kEntry) ZD_FUZZ_CHECK(want.consumed <= limit);
        ZD_FUZZ_CHECK(got.entry.word == want.entry.word);
        ZD_FUZZ_CHECK(got.entry.references == want.entry.references);
    }
}

void CheckMaster(std::string_view bytes, bool padded) {
    zd::fuzz::WriteFile(kMaster, bytes);

    std::vector<Read> entries = ReadAllFromMemory(bytes, SIZE_MAX);
    // Reads of a byte or a few at a time only where they stay cheap.
    for (std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{4093},
                              std::size_t{zd::builder::kVerifyBlock}}) {
        if (!padded || block > 1000) CheckFileReads(entries, block);
    }
    CheckLimit(entries, bytes, 24);
    CheckLimit(entries, bytes, zd::concordance::kEntryBufferSize);

    try {
        zd::builder::VerifyResult result;
        zd::platform::EndOn(zd::builder::VerifyConcordance(std::string(kMaster), result));
        ZD_FUZZ_CHECK(result.word_count >= 0 && result.highest_count >= 0);
    } catch (const zd::platform::ProgramExit&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zd::fuzz::StartInput();
    std::string_view bytes = zd::fuzz::AsText(data, size);
    CheckMaster(bytes, false);
    std::string padded = zd::fuzz::PadToBlockBoundary(
        "\xff"
        "a\xfe",
        "\x01\x01\x01", 3, bytes, zd::builder::kVerifyBlock);
    if (!padded.empty()) CheckMaster(padded, true);
    return 0;
}

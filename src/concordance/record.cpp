/*
 * Computes a running 64-bit checksum over bytes, and uses it with a byte count to describe a
 * master file in a one-line text record. CommitMaster ties the writing side together: it empties
 * the record, commits the new file, then writes the record, so a stop at any point leaves no
 * record that describes the wrong contents. ReadRecord parses that line strictly and ReadState
 * recomputes the same two values from the file, so the two results can be compared. RecordMismatch
 * words the difference.
 */
#include "concordance/record.h"

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zd::concordance {

using platform::DeleteFile;
using platform::File;
using platform::IoResult;

namespace {

// XXH64 fixes these multipliers; changing one would make existing records disagree with unchanged
// masters. The arithmetic relies on unsigned wraparound.
constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ull;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ull;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ull;

// Reads the bytes as little-endian on either byte order, so a checksum means the same on every
// machine. memcpy allows p to be unaligned.
std::uint64_t Load64(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t r = 0;
        for (int i = 0; i < 8; ++i) r = r << 8 | p[7 - i];
        v = r;
    }
    return v;
}
std::uint64_t Load32(const unsigned char* p) {
    return std::uint64_t{p[0]} | std::uint64_t{p[1]} << 8 | std::uint64_t{p[2]} << 16 |
           std::uint64_t{p[3]} << 24;
}
std::uint64_t Round(std::uint64_t acc, std::uint64_t input) {
    return std::rotl(acc + input * kPrime2, 31) * kPrime1;
}
std::uint64_t MergeRound(std::uint64_t acc, std::uint64_t lane) {
    return (acc ^ Round(0, lane)) * kPrime1 + kPrime4;
}

constexpr char kRecordSuffix[] = ".zd-record";
// The size starts right after the closing blank, so ReadRecord finds it by this string's length.
constexpr char kHeader[] = "zandore-record 1 ";

}  // namespace

// Between calls fewer than 32 bytes are pending, which is why the result doesn't depend on how the
// input is cut. With 20 bytes pending, adding 50 takes 12 to fill the block, runs one block of 32
// and keeps the last 6.
void Checksum::Add(const void* bytes, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    const unsigned char* end = p + size;
    total_ += size;
    if (pending_size_ > 0) {
        std::size_t take = std::min<std::size_t>(32 - pending_size_, size);
        std::memcpy(pending_ + pending_size_, p, take);
        pending_size_ += take;
        p += take;
        if (pending_size_ < 32) return;
        for (int i = 0; i < 4; ++i) lanes_[i] = Round(lanes_[i], Load64(pending_ + 8 * i));
        pending_size_ = 0;
    }
    // Four lanes, each a chain of its own: the loop runs at the multiplier's throughput.
    std::uint64_t v0 = lanes_[0], v1 = lanes_[1], v2 = lanes_[2], v3 = lanes_[3];
    for (; end - p >= 32; p += 32) {
        v0 = Round(v0, Load64(p));
        v1 = Round(v1, Load64(p + 8));
        v2 = Round(v2, Load64(p + 16));
        v3 = Round(v3, Load64(p + 24));
    }
    lanes_[0] = v0, lanes_[1] = v1, lanes_[2] = v2, lanes_[3] = v3;
    pending_size_ = static_cast<std::size_t>(end - p);
    std::memcpy(pending_, p, pending_size_);
}

std::uint64_t Checksum::Value() const {
    std::uint64_t h;
    // Below 32 bytes no block has reached the lanes, so they still hold their starting values and
    // are left out.
    if (total_ >= 32) {
        h = std::rotl(lanes_[0], 1) + std::rotl(lanes_[1], 7) + std::rotl(lanes_[2], 12) +
            std::rotl(lanes_[3], 18);
        for (std::uint64_t lane : lanes_) h = MergeRound(h, lane);
    } else {
        h = kPrime5;  // the seed, 0, plus the fifth prime
    }
    h += total_;
    const unsigned char* p = pending_;
    const unsigned char* end = pending_ + pending_size_;
    // The pending bytes go in by eights, then at most one four, then singly: 15 bytes make one
    // step of 8, one of 4 and three of 1. Nothing in the object changes, so more bytes may be
    // added afterwards.
    for (; end - p >= 8; p += 8) h = std::rotl(h ^ Round(0, Load64(p)), 27) * kPrime1 + kPrime4;
    if (end - p >= 4) {
        h = std::rotl(h ^ Load32(p) * kPrime1, 23) * kPrime2 + kPrime3;
        p += 4;
    }
    for (; p < end; ++p) h = std::rotl(h ^ *p * kPrime5, 11) * kPrime1;
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return h;
}

std::string RecordName(std::string_view master_name) {
    return std::string(master_name) + kRecordSuffix;
}

std::optional<MasterState> ReadRecord(std::string_view master_name) {
    File file;
    if (file.OpenRead(RecordName(master_name)) != 0) return std::nullopt;
    char text[128];
    IoResult got = file.Read(text, sizeof text - 1);
    file.Close();
    // A full buffer means the text may go on; the longest record Put writes is 55 bytes.
    if (got.error != 0 || got.count == sizeof text - 1) return std::nullopt;
    text[got.count] = '\0';
    // The header, the size in decimal, one blank, 16 hex digits, the line end: nothing less.
    MasterState state;
    const std::string_view line(text, got.count);
    const std::size_t header = sizeof kHeader - 1;
    if (!line.starts_with(kHeader) || !line.ends_with('\n')) return std::nullopt;
    const std::size_t blank = line.find(' ', header);
    // After the blank come 16 digits and the line end, hence 18. For size 5 the blank is at index
    // 18 and the line is 36 bytes long. A blank right at the header's end means the size is
    // missing.
    if (blank == std::string_view::npos || blank == header || line.size() != blank + 18) {
        return std::nullopt;
    }
    for (std::size_t i = header; i < blank; ++i) {
        if (line[i] < '0' || line[i] > '9') return std::nullopt;
        state.size = state.size * 10 + static_cast<std::uint64_t>(line[i] - '0');
    }
    for (std::size_t i = blank + 1; i < blank + 17; ++i) {
        const char c = line[i];
        // Only lowercase hex is accepted, as Put writes it.
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return std::nullopt;
        state.checksum = state.checksum << 4 | static_cast<std::uint64_t>(digit);
    }
    return state;
}

int RemoveRecord(std::string_view master_name) {
    int error = DeleteFile(RecordName(master_name));
    return error == 2 ? 0 : error;  // none there
}

int RecordWriter::Clear(std::string_view master_name) {
    // While the file is open the name is not looked at, so one writer serves one master.
    if (file_.IsOpen()) return file_.Truncate(0);
    return file_.Create(RecordName(master_name), File::AtLink::kReplace);
}

int RecordWriter::Put(const MasterState& state) {
    if (!file_.IsOpen()) return 6;  // invalid handle: Clear came first or failed
    char text[96];
    int n = std::snprintf(text, sizeof text, "%s%" PRIu64 " %016" PRIx64 "\n", kHeader, state.size,
                          state.checksum);
    IoResult put = file_.Write(text, static_cast<std::size_t>(n));
    // A short write that reports no error still counts as a failure, returned as 39.
    int error = put.error != 0 ? put.error : put.count < static_cast<std::size_t>(n) ? 39 : 0;
    if (error != 0) file_.Truncate(0);
    return error;
}

MasterCommit CommitMaster(platform::ReplaceFile& out, std::string_view master_name,
                          const MasterState& written, RecordWriter& record) {
    MasterCommit done;
    done.record_error = record.Clear(master_name);
    if (done.record_error != 0) return done;
    done.commit = out.Commit();
    // If the commit fails, the record stays empty.
    if (done.commit.ok()) (void)record.Put(written);
    return done;
}

int ReadState(File& file, MasterState& state) {
    Checksum sum;
    // The block is a multiple of 32 bytes, so full reads leave nothing pending in the checksum.
    std::vector<unsigned char> block(256 * 1024);
    for (;;) {
        IoResult got = file.Read(block.data(), block.size());
        if (got.error != 0) return got.error;
        if (got.count == 0) break;
        sum.Add(block.data(), got.count);
    }
    // Set only after the whole file was read; a failed read leaves the caller's state as it was.
    state = {sum.size(), sum.Value()};
    return 0;
}

// Call it only when the two states differ: with equal sizes it reports a checksum difference
// without comparing.
std::string RecordMismatch(const MasterState& found, const MasterState& recorded) {
    if (found.size != recorded.size) {
        return "it holds " + std::to_string(found.size) + " bytes, but " +
               std::to_string(recorded.size) + " were written";
    }
    return "its " + std::to_string(found.size) +
           " bytes are not the bytes written (the checksum differs)";
}

}  // namespace zd::concordance

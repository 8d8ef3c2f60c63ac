// The master's record: what the program that last wrote a master wrote there, its size and
// checksum, in a small text file beside it (NAME.zd-record), so that a master cut short, or
// changed since, is caught before it is merged into or taken for whole. A master without a
// record (written by another program, or a run killed between the master's replacement and its
// record) is taken as it is.
//
// The checksum is XXH64 (seed 0) of the file's bytes, the one `xxhsum -H64` prints. The record
// holds one line: "zandore-record 1 SIZE CHECKSUM" (decimal size, 16 hex digits) and a line end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/replace_file.h"

namespace zd::concordance {

// XXH64 over bytes given in pieces of any size.
class Checksum {
  public:
    void Add(const void* bytes, std::size_t size);
    void Add(std::string_view bytes) { Add(bytes.data(), bytes.size()); }
    std::uint64_t Value() const;
    std::uint64_t size() const { return total_; }

  private:
    std::uint64_t lanes_[4] = {0x60EA27EEADC0B5D6ull, 0xC2B2AE3D27D4EB4Full, 0,
                               0x61C8864E7A143579ull};
    unsigned char pending_[32] = {};
    std::size_t pending_size_ = 0;
    std::uint64_t total_ = 0;
};

// A master as it was written.
struct MasterState {
    std::uint64_t size = 0;
    std::uint64_t checksum = 0;
    bool operator==(const MasterState&) const = default;
};

// NAME.zd-record beside the master `master_name`.
std::string RecordName(std::string_view master_name);

// The record of `master_name`: nullopt when there is none, or when it cannot be read as one (a
// run killed while writing it), which is taken as none.
std::optional<MasterState> ReadRecord(std::string_view master_name);

// Removes the record before the master is replaced, so that no record ever names another master
// than the one at the name: 0, or the DOS error (none there is 0).
int RemoveRecord(std::string_view master_name);

// The record of one master name, kept open while a program replaces that master again and
// again (zdbuild, once a run): emptied before each replacement, so that it never names another
// master than the one at the name (an empty record is none: a kill in between leaves none), and
// written once the new master is in place. The file is made afresh the first time.
class RecordWriter {
  public:
    // Empties the record (made afresh the first time): 0, or the DOS error.
    int Clear(std::string_view master_name);
    // Writes the record of the master just put in place: 0, or the DOS error; a record that
    // could not be written whole is emptied again.
    int Put(const MasterState& state);

  private:
    platform::File file_;
};

// Puts the new master that `out` holds (sealed or not) in place at `master_name` with its
// record, as every program that writes a master does (zdbuild's merge, zdconv, zdload): the
// record is emptied first (made afresh the first time), then `out` is committed, and once the
// new master stands the record of `written`, the bytes put into `out`, is written. A kill in
// between leaves an empty record, which is none: the master is then taken as it is. So is a
// master whose record cannot be written, which is no failure of the program.
struct MasterCommit {
    int record_error = 0;                  // the record could not be emptied: nothing was committed
    platform::ReplaceFile::Result commit;  // the commit, once the record was emptied
    bool ok() const { return record_error == 0 && commit.ok(); }
};
MasterCommit CommitMaster(platform::ReplaceFile& out, std::string_view master_name,
                          const MasterState& written, RecordWriter& record);

// The state of the file open at `file`'s position 0, read to its end: its size and checksum.
// The DOS error of a failed read, 0 on success.
int ReadState(platform::File& file, MasterState& state);

// What the programs say of a master that does not match its record, behind "NAME does not
// match its record": "it holds N bytes, but M were written", or, the size being right, "its N
// bytes are not the bytes written (the checksum differs)".
std::string RecordMismatch(const MasterState& found, const MasterState& recorded);

}  // namespace zd::concordance

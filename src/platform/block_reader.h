// Byte sources read a block at a time: BlockReader over an open File, MemoryReader over bytes
// already in memory. Both give the same operations, so that every reader of the concordance, of
// the settings files and of the book texts is written once for either.
//
// Get() consumes and returns the next byte and Peek() returns it without consuming it, both -1 at
// the end of the data. Buffered() lends the bytes read ahead and not yet consumed (reading the next
// block when none are left; empty at the end) and Consume(n) passes over n of them, so that hot
// readers scan runs of bytes instead of calling once per byte. offset() is the position of the next
// byte from the start. A failed read ends the data behind the bytes it delivered; its DOS error
// stays in error(), and every caller that must not take a shortened input for a whole one asks it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace zd::platform {

class BlockReader {
  public:
    static constexpr std::size_t kDefaultBlock = 64 * 1024;
    explicit BlockReader(File& file, std::size_t block_size = kDefaultBlock)
        : file_(file),
          size_(std::max<std::size_t>(block_size, 1)),
          block_(std::make_unique_for_overwrite<std::uint8_t[]>(size_)) {}
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // Inline: the merge and zdfind look at every byte of the master, so the call per byte counts.
    int Get() { return pos_ < end_ || Fill() ? block_[pos_++] : -1; }
    int Peek() { return pos_ < end_ || Fill() ? block_[pos_] : -1; }
    std::string_view Buffered() {
        if (pos_ >= end_ && !Fill()) return {};
        return {reinterpret_cast<const char*>(block_.get()) + pos_, end_ - pos_};
    }
    void Consume(std::size_t n) { pos_ += n; }
    // The bytes read ahead and not yet consumed, without reading the next block.
    std::string_view Ahead() const {
        return {reinterpret_cast<const char*>(block_.get()) + pos_, end_ - pos_};
    }
    // The whole block last read, consumed or not: where a view lent from Buffered() lies.
    std::string_view Block() const { return {reinterpret_cast<const char*>(block_.get()), end_}; }
    // Copies up to n bytes; the count is below n only at the end of the data.
    std::size_t Read(void* out, std::size_t n);
    std::uint64_t offset() const { return base_ + pos_; }
    int error() const { return error_; }
    // Hands every block to `watch` as it is read, so that a reader that also sums the file
    // reads it once.
    using Watch = void (*)(void* context, std::string_view block);
    void WatchBlocks(Watch watch, void* context) {
        watch_ = watch;
        watch_context_ = context;
    }

  private:
    bool Fill();

    File& file_;
    std::size_t size_;
    std::unique_ptr<std::uint8_t[]> block_;  // not zeroed: only bytes read are looked at
    std::size_t pos_ = 0, end_ = 0;
    std::uint64_t base_ = 0;  // file offset of block_[0]
    int error_ = 0;
    bool ended_ = false;
    Watch watch_ = nullptr;
    void* watch_context_ = nullptr;
};

class MemoryReader {
  public:
    explicit MemoryReader(std::string_view bytes) : bytes_(bytes) {}

    int Get() { return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_++]) : -1; }
    int Peek() const {
        return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_]) : -1;
    }
    std::string_view Buffered() const { return bytes_.substr(pos_); }
    void Consume(std::size_t n) { pos_ += n; }
    std::size_t Read(void* out, std::size_t n) {
        std::size_t take = std::min(n, bytes_.size() - pos_);
        std::copy_n(bytes_.data() + pos_, take, static_cast<char*>(out));
        pos_ += take;
        return take;
    }
    std::uint64_t offset() const { return pos_; }
    int error() const { return 0; }

  private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// DOS text file reading: CR ends a line and a following LF is skipped; a lone LF also ends a
// line (files edited on this host have them); Ctrl-Z ends the text; a line is at most 255
// characters and the rest of a longer line is skipped.
class TextReader {
  public:
    static constexpr std::size_t kMaxLine = 255;
    explicit TextReader(File& file) : reader_(file) {}
    // True when no further line exists: at the physical end, or at a Ctrl-Z.
    bool AtEnd();
    // Reads the next line without its line end (empty at the end of the text).
    std::string ReadLine();
    int error() const { return reader_.error(); }

  private:
    BlockReader reader_;
};

}  // namespace zd::platform

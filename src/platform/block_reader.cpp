/*
 * Serves bytes, copies and text lines from one buffer refilled from a file. What is buffered is
 * used up before Fill reads again, which keeps the offset right.
 */
#include "platform/block_reader.h"

namespace zd::platform {

bool BlockReader::Fill() {
    if (ended_) return false;
    // The old block is used up by now, so its length moves the base on: after a full 65536-byte
    // block the offset stays 65536 as pos_ returns to 0.
    base_ += end_;
    pos_ = 0;
    IoResult got = file_.Read(block_.get(), size_);
    end_ = got.count;
    if (got.error != 0) error_ = got.error;
    if (watch_ != nullptr && end_ > 0) {
        watch_(watch_context_, {reinterpret_cast<const char*>(block_.get()), end_});
    }
    // File::Read delivers less than asked only at the end of the file or on an error.
    if (end_ < size_) ended_ = true;
    return end_ > 0;
}

std::size_t BlockReader::Read(void* out, std::size_t n) {
    auto* dest = static_cast<std::uint8_t*>(out);
    std::size_t done = 0;
    while (done < n && (pos_ < end_ || Fill())) {
        std::size_t take = std::min(n - done, end_ - pos_);
        std::copy_n(block_.get() + pos_, take, dest + done);
        pos_ += take;
        done += take;
    }
    return done;
}

bool TextReader::AtEnd() {
    int c = reader_.Peek();
    return c < 0 || c == 26;
}

std::string TextReader::ReadLine() {
    std::string line;
    for (;;) {
        int c = reader_.Peek();
        if (c < 0 || c == 26) break;  // the Ctrl-Z stays: the text has ended
        reader_.Get();
        if (c == '\r') {
            // This Peek may load the next block, so a CR LF pair split between blocks still ends
            // one line.
            if (reader_.Peek() == '\n') reader_.Get();
            break;
        }
        if (c == '\n') break;
        if (line.size() < kMaxLine) line.push_back(static_cast<char>(c));
    }
    return line;
}

}  // namespace zd::platform

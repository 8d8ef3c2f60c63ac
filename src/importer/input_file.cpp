/*
 * Picks a decoder from the first 16 bytes of an input and hands out the decoded text block by
 * block. The constructor reads those bytes, then moves the open file and the bytes into one
 * decoder, to which the public calls forward. The decoders pull stored bytes through Raw, which
 * replays the head before it goes on with the file, so nothing has to seek back. A count below the
 * size asked for means the end of the text; ReadOsisFile relies on this to find its last block.
 * Bad input surfaces as ImportError, a decompressor short of memory as std::bad_alloc.
 */
#include "importer/input_file.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "importer/bible_text.h"
#include "platform/dos_error.h"
#include "platform/file.h"

namespace zd::importer {

using platform::DosErrorText;
using platform::File;
using platform::IoResult;

// The file's bytes as stored; a form reads them through Raw and hands out the text.
class InputFile::Decoder {
  public:
    // Takes over the caller's open file by moving from it, so the caller must not read it
    // afterwards.
    Decoder(File& file, std::string name, std::string head)
        : file_(std::move(file)), name_(std::move(name)), pending_(std::move(head)) {}
    // Virtual because InputFile deletes through this base, and the derived destructors release the
    // zlib and liblzma state.
    virtual ~Decoder() = default;
    virtual std::size_t Read(char* buffer, std::size_t size) = 0;
    virtual std::string_view compression() const = 0;

  protected:
    // The next stored bytes, at most `size`: the head read to tell the form first. 0 at the end.
    std::size_t Raw(char* buffer, std::size_t size) {
        // The head is handed out alone, even when more was asked for: a first call for 65536 bytes
        // returns at most 16. Callers must therefore take only 0, not a short count, as the end.
        if (!pending_.empty()) {
            std::size_t n = std::min(size, pending_.size());
            pending_.copy(buffer, n);
            pending_.erase(0, n);
            return n;
        }
        if (at_end_) return 0;
        IoResult r = file_.Read(buffer, size);
        if (r.error != 0) throw ImportError("cannot read " + name_ + ": " + DosErrorText(r.error));
        // A short read marks the end, so the file is not asked again after it.
        at_end_ = r.count < size;
        return r.count;
    }
    // Being noreturn, this and CutShort can end a case in Xz::Read without a break.
    [[noreturn]] void Damaged(std::string_view form, std::string_view why) const {
        throw ImportError(name_ + ": the " + std::string(form) + " data is damaged (" +
                          std::string(why) + ")");
    }
    [[noreturn]] void CutShort(std::string_view form) const {
        throw ImportError(name_ + ": the " + std::string(form) +
                          " data ends before its end: the file is cut short");
    }

  private:
    File file_;
    std::string name_;
    std::string pending_;
    bool at_end_ = false;
};

namespace {

// Stored bytes asked for at a time by the gzip and xz decoders.
constexpr std::size_t kRawBlock = 64 * 1024;
// The most memory an xz stream may ask for: xz -9 needs 65 MB; a header asking for more than
// this is no Bible text's.
constexpr std::uint64_t kXzMemoryLimit = 256ull * 1024 * 1024;

class Plain : public InputFile::Decoder {
  public:
    using Decoder::Decoder;
    std::size_t Read(char* buffer, std::size_t size) override {
        std::size_t done = 0;
        // Loops because Raw may return less than asked before the end. For 65536 bytes the first
        // pass gets the 16 of the head, the second asks for the other 65520.
        while (done < size) {
            std::size_t n = Raw(buffer + done, size - done);
            if (n == 0) break;
            done += n;
        }
        return done;
    }
    std::string_view compression() const override { return {}; }
};

// gzip (RFC 1952), members one after another as `cat a.gz b.gz` makes them.
class Gzip : public InputFile::Decoder {
  public:
    Gzip(File& file, std::string name, std::string head)
        : Decoder(file, std::move(name), std::move(head)), in_(kRawBlock) {
        // 15 is zlib's largest window, enough for any gzip file; adding 16 makes it expect the
        // gzip header and trailer.
        if (inflateInit2(&z_, 15 + 16) != Z_OK) throw std::bad_alloc();
    }
    ~Gzip() override { inflateEnd(&z_); }
    std::size_t Read(char* buffer, std::size_t size) override {
        z_.next_out = reinterpret_cast<Bytef*>(buffer);
        z_.avail_out = static_cast<uInt>(size);
        // Input left over when the buffer fills stays in in_, with z_ pointing at it, and the next
        // call goes on from there.
        while (z_.avail_out > 0) {
            if (z_.avail_in == 0) {
                z_.avail_in = static_cast<uInt>(Raw(in_.data(), in_.size()));
                z_.next_in = reinterpret_cast<Bytef*>(in_.data());
                if (z_.avail_in == 0) {
                    // Stored bytes may run out only between members; inside one, the file is
                    // incomplete.
                    if (!member_ended_) CutShort("gzip");
                    break;
                }
            }
            // Reached only when more bytes follow, so at the true end member_ended_ stays true and
            // later calls return 0 again. The reset keeps the unread input, where the next member
            // begins.
            if (member_ended_) {
                inflateReset(&z_);  // more bytes after a member: the next one
                member_ended_ = false;
            }
            int status = inflate(&z_, Z_NO_FLUSH);
            if (status == Z_STREAM_END) {
                member_ended_ = true;
            } else if (status == Z_MEM_ERROR) {
                throw std::bad_alloc();
            } else if (status != Z_OK && status != Z_BUF_ERROR) {
                Damaged("gzip", std::string("zlib: ") +
                                    (z_.msg != nullptr ? z_.msg : std::to_string(status)));
            }
        }
        return size - z_.avail_out;
    }
    std::string_view compression() const override { return "gzip"; }

  private:
    z_stream z_{};
    std::vector<char> in_;
    bool member_ended_ = false;
};

// xz (.xz), streams one after another as `cat a.xz b.xz` makes them.
class Xz : public InputFile::Decoder {
  public:
    Xz(File& file, std::string name, std::string head)
        : Decoder(file, std::move(name), std::move(head)), in_(kRawBlock) {
        // With LZMA_CONCATENATED the decoder reports LZMA_STREAM_END only after it has been given
        // LZMA_FINISH, so finishing_ must be set even when the last stream is complete.
        if (lzma_stream_decoder(&x_, kXzMemoryLimit, LZMA_CONCATENATED) != LZMA_OK)
            throw std::bad_alloc();
    }
    ~Xz() override { lzma_end(&x_); }
    std::size_t Read(char* buffer, std::size_t size) override {
        x_.next_out = reinterpret_cast<std::uint8_t*>(buffer);
        x_.avail_out = size;
        // ended_ keeps later calls from running the decoder past its end; they return 0.
        while (x_.avail_out > 0 && !ended_) {
            if (x_.avail_in == 0 && !finishing_) {
                x_.avail_in = Raw(in_.data(), in_.size());
                x_.next_in = reinterpret_cast<const std::uint8_t*>(in_.data());
                // Once set it stays set, as liblzma requires LZMA_FINISH to be repeated until the
                // stream ends.
                finishing_ = x_.avail_in == 0;
            }
            switch (lzma_code(&x_, finishing_ ? LZMA_FINISH : LZMA_RUN)) {
                case LZMA_OK:
                    break;
                case LZMA_STREAM_END:
                    ended_ = true;
                    break;
                case LZMA_MEM_ERROR:
                    throw std::bad_alloc();
                case LZMA_MEMLIMIT_ERROR:
                    // The figure in this text repeats kXzMemoryLimit; change both together.
                    Damaged("xz", "it asks for more than 256 MB to unpack");
                // No progress is possible though all input has been given: the stream is
                // incomplete.
                case LZMA_BUF_ERROR:
                    CutShort("xz");
                case LZMA_FORMAT_ERROR:
                case LZMA_OPTIONS_ERROR:
                    Damaged("xz", "liblzma: not a form of xz it reads");
                default:
                    Damaged("xz", "liblzma: corrupt data");
            }
        }
        return size - x_.avail_out;
    }
    std::string_view compression() const override { return "xz"; }

  private:
    lzma_stream x_ = LZMA_STREAM_INIT;
    std::vector<char> in_;
    bool finishing_ = false, ended_ = false;
};

// `what` completes the sentence "NAME is ..., which zdimport does not read".
struct Unread {
    std::string_view magic, what, unpack;  // unpack: the command, FILE for the file's name
};

// Forms refused by name. A text cannot start with these bytes: each holds a control byte, or
// (bzip2's "BZh" and a level digit) is followed by the compressed block's own magic.
constexpr Unread kUnread[] = {
    {"BZh", "compressed with bzip2", "bunzip2 -k FILE"},
    {"\x28\xB5\x2F\xFD", "compressed with zstd", "zstd -d FILE"},
    {"PK\x03\x04", "a zip archive", "unzip FILE"},
    {"7z\xBC\xAF\x27\x1C", "a 7z archive", "7z x FILE"},
    {"LZIP", "compressed with lzip", "lzip -dk FILE"},
    {"\x1F\x9D", "compressed with compress (.Z)", "uncompress FILE"},
};

// Needs 10 bytes: "BZh", a level digit from 1 to 9 and six bytes of magic. The caller has matched
// "BZh" already; a text that merely starts with those letters is read as plain.
bool IsBzip2(std::string_view head) {
    return head.size() >= 10 && head[3] >= '1' && head[3] <= '9' &&
           (head.substr(4, 6) == "\x31\x41\x59\x26\x53\x59" ||
            head.substr(4, 6) == "\x17\x72\x45\x38\x50\x90");
}

}  // namespace

InputFile::InputFile(std::string_view name) {
    File file;
    if (int e = file.OpenRead(name); e != 0) {
        throw ImportError("cannot open " + std::string(name) + ": " + DosErrorText(e));
    }
    std::string head(16, '\0');
    IoResult r = file.Read(head.data(), head.size());
    if (r.error != 0) {
        throw ImportError("cannot read " + std::string(name) + ": " + DosErrorText(r.error));
    }
    // Drops the zero padding of a file shorter than 16 bytes, which would otherwise be matched and
    // handed out as text. An empty file leaves an empty head and becomes Plain.
    head.resize(r.count);
    const std::string text(name);
    if (head.starts_with("\x1F\x8B")) {
        decoder_ = std::make_unique<Gzip>(file, text, head);
    } else if (head.starts_with("\xFD"
                                "7zXZ\x00")) {
        decoder_ = std::make_unique<Xz>(file, text, head);
    } else {
        for (const Unread& u : kUnread) {
            if (!head.starts_with(u.magic) || (u.magic == "BZh" && !IsBzip2(head))) continue;
            std::string unpack(u.unpack);
            // Each entry of kUnread must contain FILE, or replace would throw std::out_of_range.
            // For kjv.bz2, "bunzip2 -k FILE" becomes "bunzip2 -k kjv.bz2".
            unpack.replace(unpack.find("FILE"), 4, text);
            throw ImportError(text + " is " + std::string(u.what) +
                              ", which zdimport does not read; unpack it first (" + unpack +
                              ") or give it as gzip or xz");
        }
        decoder_ = std::make_unique<Plain>(file, text, head);
    }
}

// Defined here because the header only declares Decoder, and unique_ptr needs the complete type to
// delete it.
InputFile::~InputFile() = default;

std::size_t InputFile::Read(char* buffer, std::size_t size) { return decoder_->Read(buffer, size); }

std::string_view InputFile::compression() const { return decoder_->compression(); }

}  // namespace zd::importer

#include "converter/converter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "builder/concordance_file.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/process.h"

namespace zd::converter {
namespace {

static_assert(std::endian::native == std::endian::little,
              "the reference copy takes the first byte of a 4-byte word as its lowest");

constexpr std::string_view kBanner = "ZDCONV  Concordance conversion, Version 2 to Version 3";

// Any book byte (book number + 188) is above this; every letter is at most this.
constexpr int kLastLetter = kBookOffset;
// A byte directly behind a reference opens a new entry only up to this: a 188 there opens none
// and is then copied as a letter of the entry whose references it follows.
constexpr int kLastEntryOpener = kBookOffset - 1;

// Thrown inside the conversion when a block cannot be moved; Convert turns it into its result.
struct BlockFailure {};

class Conversion {
public:
    Conversion(File& input, File& output)
        : input_(input), output_(output), in_(kBlockSize), out_(kBlockSize) {}

    Result Run() {
        try {
            Convert();
        } catch (const BlockFailure&) {
            // result_ already says what failed.
        }
        return result_;
    }

private:
    void Convert() {
        ReadBlock();
        if (in_[0] == kEntryMarker) {
            result_.outcome = Outcome::kAlreadyConverted;
            return;
        }
        out_[0] = kEntryMarker;
        out_pos_ = 1;
        bool word_pending = true;
        std::string word;
        const std::uint8_t* in = in_.data();  // the buffers never move
        std::uint8_t* out = out_.data();
        // Only the first pass can meet a 0 here (an empty input, or one that starts with 0):
        // every later pass starts on the non-zero byte the loop condition saw.
        do {
            int b = in[in_pos_];
            if (b > kLastLetter) {
                if (word_pending) {
                    Put(kWordEnd);
                    word_pending = false;
                    ShowWord(word);
                    word.clear();
                }
                // Chapter and verse are copied whatever their value, a 0 included.
                std::size_t ip = in_pos_, op = out_pos_;
                if (ip + 3 < kBlockSize && op + 3 < kBlockSize) {
                    // A run of references that stand, with the byte behind each, inside both
                    // blocks: the steps one byte at a time would read and write no block for
                    // them, and a book byte behind one opens no entry. Each goes over as one
                    // 4-byte word with the byte behind it; taking 188 off the book byte (189 to
                    // 255) borrows nothing from the bytes above it. That fourth byte is the next
                    // book byte, or is cleared below: the output position must hold 0 for the
                    // final write.
                    for (;;) {
                        std::uint32_t word4;
                        std::memcpy(&word4, in + ip, 4);
                        word4 -= kBookOffset;  // the first byte is the lowest in memory order
                        std::memcpy(out + op, &word4, 4);
                        ip += 3;
                        op += 3;
                        if (ip + 3 >= kBlockSize || op + 3 >= kBlockSize) break;
                        if ((word4 >> 24) <= kLastLetter) break;  // no book byte follows
                    }
                    out[op] = 0;
                    in_pos_ = ip;
                    out_pos_ = op;
                } else {
                    Put(static_cast<std::uint8_t>(b - kBookOffset));
                    Advance();
                    Put(in[in_pos_]);
                    Advance();
                    Put(in[in_pos_]);
                    Advance();
                }
                int next = in[in_pos_];
                if (next >= 1 && next <= kLastEntryOpener) {
                    word_pending = true;
                    Put(kEntryMarker);
                }
            } else if (b != kDataEnd) {
                // The letters up to the next book byte, 0 or block end go over as one piece,
                // with the same block writes and reads, in the same order, as one at a time.
                std::size_t end = in_pos_ + 1;
                while (end < kBlockSize && in[end] != kDataEnd && in[end] <= kLastLetter) ++end;
                std::size_t run = end - in_pos_;
                if (word.size() < kShownWordLength) {
                    word.append(reinterpret_cast<const char*>(in + in_pos_),
                                std::min(run, kShownWordLength - word.size()));
                }
                PutRun(in + in_pos_, run);
                in_pos_ = end;
                if (in_pos_ == kBlockSize) ReadBlock();
            }
        } while (in[in_pos_] != kDataEnd);
        // The filled positions and the next one, which was never filled and holds the 0 that
        // ends the data; after a full block that 0 is the whole final write.
        WriteBlock(out_pos_ + 1);
        result_.outcome = Outcome::kDone;
    }

    // Clears the whole buffer first: the positions past a short read hold 0, which ends the data.
    void ReadBlock() {
        std::fill(in_.begin(), in_.end(), std::uint8_t{0});
        IoResult got = input_.Read(in_.data(), kBlockSize);
        if (got.error != 0) {
            // Taking a failed read for the end would leave a shortened concordance unnoticed.
            result_.outcome = Outcome::kReadFailed;
            result_.error = got.error;
            throw BlockFailure{};
        }
        result_.input_count += got.count;
        console::GotoXY(5, 4);
        console::Write("In  " + Count8(result_.input_count));
        in_pos_ = 0;
    }

    void Advance() {
        if (++in_pos_ == kBlockSize) ReadBlock();
    }

    // A block is written the moment its last position is filled, never later.
    void Put(std::uint8_t byte) {
        out_[out_pos_] = byte;
        if (out_pos_ == kBlockSize - 1) {
            WriteBlock(kBlockSize);
        } else {
            ++out_pos_;
        }
    }

    // Put for each of `n` bytes.
    void PutRun(const std::uint8_t* bytes, std::size_t n) {
        while (n > 0) {
            std::size_t take = std::min(n, kBlockSize - out_pos_);
            std::copy_n(bytes, take, out_.data() + out_pos_);
            out_pos_ += take;
            bytes += take;
            n -= take;
            if (out_pos_ == kBlockSize) WriteBlock(kBlockSize);
        }
    }

    void WriteBlock(std::size_t size) {
        IoResult put = output_.Write(out_.data(), size);
        if (put.count < size || put.error != 0) {
            result_.outcome = Outcome::kWriteFailed;
            result_.error = put.error;
            result_.written = put.count;
            result_.wanted = size;
            throw BlockFailure{};
        }
        result_.output_count += put.count;
        console::GotoXY(5, 5);
        console::Write("Out " + Count8(result_.output_count));
        out_pos_ = 0;
        std::fill(out_.begin(), out_.end(), std::uint8_t{0});
    }

    // 16 blanks at row 7, column 5, then the word from column 5 again.
    static void ShowWord(const std::string& word) {
        console::GotoXY(5, 7);
        bool moves_cursor = std::any_of(word.begin(), word.end(),
                                        [](char c) { return static_cast<unsigned char>(c) < 32; });
        if (moves_cursor) {
            console::Write("                ");
            console::GotoXY(5, 7);
            console::Write(word);
            return;
        }
        // The same cells and cursor in one write (one screen write per entry is a fifth of the
        // conversion's time): the word padded to 16, the cursor put back behind the word.
        char line[kShownWordLength];
        std::size_t n = std::max<std::size_t>(word.size(), 16);
        std::fill_n(line, n, ' ');
        std::copy(word.begin(), word.end(), line);
        console::Write(std::string_view(line, n));
        console::GotoXY(5 + static_cast<int>(word.size()), 7);
    }

    File& input_;
    File& output_;
    std::vector<std::uint8_t> in_, out_;  // zero-initialised: the output starts cleared
    std::size_t in_pos_ = 0;              // 0-based position of the byte under examination
    std::size_t out_pos_ = 0;             // 0-based position where the next byte goes
    Result result_;
};

void WriteUsage() {
    console::WriteLine();
    console::WriteLine("This program will convert a Trovelin concordace Version 2 to a Version");
    console::WriteLine("concordance. To run it, please read the documentation in ZANDORE.PRN.");
    console::WriteLine();
}

// Messages after the progress display start on a line of their own.
void StartMessageLine() {
    if (console::WhereX() != 1) console::WriteLine();
}

}  // namespace

Result Convert(File& input, File& output) {
    Conversion conversion(input, output);
    return conversion.Run();
}

std::string Count8(std::uint64_t count) {
    std::string digits = std::to_string(count);
    if (digits.size() < 8) digits.insert(0, 8 - digits.size(), ' ');
    return digits;
}

void RunProgram(int argc, char** argv) {
    console::ClearScreen();
    // Names are taken whole: a cut name could open or create a file the user never named.
    const std::string input_name = argc > 1 ? argv[1] : "";
    const std::string output_name = argc > 2 ? argv[2] : "";
    console::WriteLine(kBanner);
    if (input_name.empty() || output_name.empty()) {
        WriteUsage();
        Stop();
    }

    File input;
    if (int error = input.OpenRead(input_name); error != 0) {
        console::WriteLine("Input File " + input_name + " error " + std::to_string(error));
        WriteUsage();
        Stop();
    }
    // Creating the output empties it; when it is the input under another name (spelling, case,
    // a link, a drive mapping), that would destroy the concordance before a byte is read.
    std::optional<FileId> input_id = IdentifyFile(input_name);
    std::optional<FileId> output_id = IdentifyFile(output_name);
    if (input_id && output_id && *input_id == *output_id) {
        console::WriteLine("Input File " + input_name + " and Output File " + output_name +
                           " are the same file.");
        console::WriteLine("Nothing was written: the output must be another file.");
        Stop();
    }
    File output;
    if (int error = output.Create(output_name); error != 0) {
        console::WriteLine("Output File " + output_name + " error " + std::to_string(error));
        WriteUsage();
        Stop();
    }

    Result result;
    try {
        result = Convert(input, output);
    } catch (const std::bad_alloc&) {
        RuntimeError(kNotEnoughMemory, "zdconv buffers");
    }
    switch (result.outcome) {
        case Outcome::kDone: break;
        case Outcome::kAlreadyConverted:
            console::Write(" ");
            console::WriteLine();
            console::WriteLine("The concordance you selected has already been converted.");
            Stop();
        case Outcome::kWriteFailed:
            console::WriteLine("ioresult = " + std::to_string(result.error) +
                               " Result = " + std::to_string(result.written) +
                               " BufOutSize = " + std::to_string(result.wanted));
            console::WriteLine("Disaster writing Master output probable disk full");
            Stop();
        case Outcome::kReadFailed:
            StartMessageLine();
            console::WriteLine("Input File " + input_name + " read error " +
                               std::to_string(result.error));
            console::WriteLine("Output File " + output_name + " is incomplete.");
            Stop();
    }

    if (int error = input.Close(); error != 0) RuntimeError(error, "zdconv close input");
    if (int error = output.Close(); error != 0) RuntimeError(error, "zdconv close output");

    console::GotoXY(5, 10);
    console::WriteLine();
    console::WriteLine("Number of input bytes  " + Count8(result.input_count));
    console::WriteLine("Number of output bytes " + Count8(result.output_count));
    Finish();
}

}  // namespace zd::converter

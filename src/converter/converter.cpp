#include "converter/converter.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "concordance/layout.h"
#include "concordance/record.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/lock.h"
#include "platform/process.h"
#include "platform/replace_file.h"

namespace zd::converter {

namespace console = platform::console;
using platform::CheckOutputName;
using platform::CommitFailure;
using platform::EndOn;
using platform::File;
using platform::FileId;
using platform::Finish;
using platform::IdentifyFile;
using platform::IoResult;
using platform::kInUseByAnotherProgram;
using platform::kNotEnoughMemory;
using platform::LockFoldersOf;
using platform::NameBeside;
using platform::RefusalLines;
using platform::ReplaceFile;
using platform::RuntimeError;
using platform::StartProgram;
using platform::Status;
using platform::Stop;

namespace {

static_assert(std::endian::native == std::endian::little,
              "the reference copy takes the first byte of a 4-byte word as its lowest");

constexpr std::string_view kBanner = "ZDCONV  Concordance conversion, Version 2 to Version 3";

// Any book byte (book number + 188) is above this; every letter is at most this.
constexpr int kLastLetter = kBookOffset;
// A byte directly behind a reference opens a new entry only up to this: a 188 there opens none
// and is no book byte either, so it stops the conversion.
constexpr int kLastEntryOpener = kBookOffset - 1;

// Thrown inside the conversion when it must stop (a block cannot be moved, or the input holds
// what version 3 cannot store); Convert turns it into its result.
struct Stopped {};

// FitsReference for the second and third bytes of `word4` (a reference's chapter and verse, in
// memory order) with one test: 2 is added to both, which moves exactly the separators 254, 255
// and 0 to 0, 1 and 2, and a sum below 3 in either is a separator. The carry out of the chapter
// byte happens only when the chapter byte itself is one.
inline bool BothStorable(std::uint32_t word4) {
    std::uint32_t sums = ((word4 + 0x020200u) >> 8) & 0xFFFFu;
    return ((sums - 0x0303u) & ~sums & 0x8080u) == 0;
}

class Conversion {
  public:
    Conversion(File& input, File& output)
        : input_(input), output_(output), in_(kBlockSize), out_(kBlockSize) {}

    Result Run() {
        try {
            Convert();
            result_.master = {written_.size(), written_.Value()};
        } catch (const Stopped&) {
            // result_ already says what failed.
        }
        return result_;
    }

  private:
    void Convert() {
        ReadBlock();
        if (in_[0] == concordance::kEntryMarker) {
            result_.outcome = Outcome::kAlreadyConverted;
            return;
        }
        out_[0] = concordance::kEntryMarker;
        out_pos_ = 1;
        // Only the first pass can meet a 0 here (an empty input, or one that starts with 0):
        // every later pass starts on the non-zero byte the loop condition saw.
        do {
            int b = in_[in_pos_];
            if (b > kLastLetter) {
                if (word_pending_) EndWord(b);
                CopyReferences(b);
                OpenNextEntry();
            } else if (b != concordance::kDataEnd) {
                CopyLetters();
            }
        } while (in_[in_pos_] != concordance::kDataEnd);
        EndData();
    }

    // The first book byte behind a word: the word ends with 254 and is shown.
    void EndWord(int book_byte) {
        // Only the data's first byte can be a book byte with no letter before it.
        if (word_length_ == 0) Fail(Outcome::kReferenceBeforeWord, in_pos_, book_byte, "", 0);
        Put(concordance::kWordEnd);
        word_pending_ = false;
        ShowWord(word_);
        // Kept for a message about the entry's references.
        entry_word_.swap(word_);
        entry_word_length_ = word_length_;
        word_.clear();
        word_length_ = 0;
    }

    // The reference at in_pos_ (its book byte is `book_byte`), and the ones right behind it
    // while they fit both blocks. Chapter and verse are copied unchanged; one that version 3
    // takes for a separator, or one missing at the end of the data, stops before it is put.
    void CopyReferences(int book_byte) {
        const std::uint8_t* in = in_.data();  // the buffers never move
        std::uint8_t* out = out_.data();
        std::size_t ip = in_pos_, op = out_pos_;
        if (ip + 3 >= kBlockSize || op + 3 >= kBlockSize) {
            Put(static_cast<std::uint8_t>(book_byte - kBookOffset));
            Advance();
            if (!concordance::FitsReference(in[in_pos_])) Unstorable(in_pos_);
            Put(in[in_pos_]);
            Advance();
            if (!concordance::FitsReference(in[in_pos_])) Unstorable(in_pos_);
            Put(in[in_pos_]);
            Advance();
            return;
        }
        // A run of references that stand, with the byte behind each, inside both blocks: the
        // steps one byte at a time would read and write no block for them, and a book byte
        // behind one opens no entry. Each goes over as one 4-byte word with the byte behind it;
        // taking 188 off the book byte (189 to 255) borrows nothing from the bytes above it. That
        // fourth byte is the next book byte, or is cleared below: the output position must hold
        // 0 for the final write. `room`: the references that fit, with their fourth byte, in
        // what is left of both blocks.
        std::size_t room = (std::min(kBlockSize - ip, kBlockSize - op) - 1) / 3;
        const std::uint8_t* from = in + ip;
        std::uint8_t* to = out + op;
        for (;;) {
            std::uint32_t word4;
            std::memcpy(&word4, from, 4);
            if (!BothStorable(word4)) [[unlikely]] {
                std::size_t at = static_cast<std::size_t>(from - in);
                Unstorable(concordance::FitsReference(in[at + 1]) ? at + 2 : at + 1);
            }
            word4 -= kBookOffset;  // the first byte is the lowest in memory order
            std::memcpy(to, &word4, 4);
            from += 3;
            to += 3;
            if (--room == 0) break;
            if ((word4 >> 24) <= kLastLetter) break;  // no book byte follows
        }
        *to = 0;
        in_pos_ = static_cast<std::size_t>(from - in);
        out_pos_ = static_cast<std::size_t>(to - out);
    }

    // A letter behind a reference opens the next entry with 255; a 188 there stops.
    void OpenNextEntry() {
        int next = in_[in_pos_];
        if (next >= 1 && next <= kLastEntryOpener) {
            word_pending_ = true;
            Put(concordance::kEntryMarker);
        } else if (next == kLastLetter) [[unlikely]] {
            Fail(Outcome::kByte188BehindReference, in_pos_, next, entry_word_, entry_word_length_);
        }
    }

    // The letters up to the next book byte, 0 or block end go over as one piece, with the same
    // block writes and reads, in the same order, as one at a time.
    void CopyLetters() {
        const std::uint8_t* in = in_.data();
        std::size_t end = in_pos_ + 1;
        while (end < kBlockSize && in[end] != concordance::kDataEnd && in[end] <= kLastLetter)
            ++end;
        std::size_t run = end - in_pos_;
        if (word_.size() < kShownWordLength) {
            word_.append(reinterpret_cast<const char*>(in + in_pos_),
                         std::min(run, kShownWordLength - word_.size()));
        }
        word_length_ += run;
        PutRun(in + in_pos_, run);
        in_pos_ = end;
        if (in_pos_ == kBlockSize) ReadBlock();
    }

    // The 0 that ends the data.
    void EndData() {
        // A 0 of the input (not the cleared buffer behind its end) ends the data only as its
        // last byte; taken for the end anywhere else, it would drop everything behind it.
        if (in_pos_ < block_count_ && !LastInputByte())
            Fail(Outcome::kStrayZero, in_pos_, 0, "", 0);
        // Written out, the letters would run into the final 0, which readers take for one more
        // letter of a word without end. An input that ends before any letter has none pending.
        if (word_pending_ && word_length_ > 0) {
            Fail(Outcome::kEndBehindWord, in_pos_, 0, word_, word_length_);
        }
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
            throw Stopped{};
        }
        block_start_ = result_.input_count;
        block_count_ = got.count;
        result_.input_count += got.count;
        console::GotoXY(5, 4);
        console::Write("In  " + Count8(result_.input_count));
        in_pos_ = 0;
    }

    // True when the byte at in_pos_ is the input's last: the block ends behind it and, for a
    // full block, the next read finds nothing. The position is kept either way.
    bool LastInputByte() {
        if (in_pos_ + 1 < block_count_) return false;
        if (block_count_ < kBlockSize) return true;
        const std::size_t pos = in_pos_;
        const std::uint64_t start = block_start_;
        ReadBlock();
        const bool last = block_count_ == 0;
        in_pos_ = pos;
        block_start_ = start;
        return last;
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
            throw Stopped{};
        }
        result_.output_count += put.count;
        written_.Add(out_.data(), put.count);
        console::GotoXY(5, 5);
        console::Write("Out " + Count8(result_.output_count));
        out_pos_ = 0;
        std::fill(out_.begin(), out_.end(), std::uint8_t{0});
    }

    // The chapter or verse byte at input position `pos` cannot be stored: it is a separator, or
    // the 0 of the cleared buffer past the end of the input.
    [[noreturn, gnu::cold, gnu::noinline]] void Unstorable(std::size_t pos) {
        if (pos >= block_count_) {
            Fail(Outcome::kEndInsideReference, pos, 0, entry_word_, entry_word_length_);
        }
        Fail(Outcome::kSeparatorInReference, pos, in_[pos], entry_word_, entry_word_length_);
    }

    [[noreturn]] void Fail(Outcome outcome, std::size_t pos, int value, const std::string& word,
                           std::uint64_t word_length) {
        result_.outcome = outcome;
        result_.offset = block_start_ + pos;
        result_.value = value;
        result_.word = word;
        if (word_length > word.size()) result_.word += "...";
        throw Stopped{};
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
    concordance::Checksum written_;       // of every byte put into the output
    std::vector<std::uint8_t> in_, out_;  // zero-initialised: the output starts cleared
    std::size_t in_pos_ = 0;              // 0-based position of the byte under examination
    std::size_t out_pos_ = 0;             // 0-based position where the next byte goes
    std::uint64_t block_start_ = 0;       // input offset of the block's first byte
    std::size_t block_count_ = 0;         // bytes the block's read gave; the rest are cleared
    std::string word_;                    // the current word, as shown (its first 17 bytes)
    std::uint64_t word_length_ = 0;       // its whole length
    std::string entry_word_;              // the word of the entry whose references are read
    std::uint64_t entry_word_length_ = 0;
    bool word_pending_ = true;  // letters are being copied: the entry has no 254 yet
    Result result_;
};

void WriteUsage() {
    console::WriteLine();
    // "concordace" and the missing "3" are kept on purpose: the screen stays what users know.
    console::WriteLine("This program will convert a Trovelin concordace Version 2 to a Version");
    console::WriteLine("concordance. To run it, please read the documentation in ZANDORE.PRN.");
    console::WriteLine();
}

// The output is written under this name in its own directory and renamed over it once whole,
// so a conversion that stops leaves the file that was there before (or none).
constexpr char kTemporaryName[] = "ZDCONV.$$$";

std::string UpperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// `output` with its last component replaced by the temporary name: the same directory and
// drive, so the rename stays on one file system. Creating it empties it, so it must be neither
// the output nor the input; ZDCONV.$$1 to ZDCONV.$$9 stand in when it would be.
std::string TemporaryBeside(const std::string& output, const std::optional<FileId>& input_id,
                            const std::optional<FileId>& output_id) {
    std::string candidate = NameBeside(output, kTemporaryName);
    const std::size_t dir = candidate.size() - std::string_view(kTemporaryName).size();
    std::string name = UpperCase(output.substr(dir));
    for (char last = '1'; last <= '9'; ++last) {
        std::optional<FileId> id = IdentifyFile(candidate);
        bool taken = UpperCase(candidate.substr(dir)) == name ||
                     (id && ((input_id && *id == *input_id) || (output_id && *id == *output_id)));
        if (!taken) break;
        candidate.back() = last;
    }
    return candidate;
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

namespace {

// The lines that say why the input stops the conversion (all but the closing ones).
std::vector<std::string> InputFaultLines(const Result& result, const std::string& input_name) {
    const std::string file = "Input File " + input_name;
    const std::string at = std::to_string(result.offset);
    switch (result.outcome) {
        case Outcome::kReadFailed:
            return {file + " read error " + std::to_string(result.error)};
        case Outcome::kSeparatorInReference:
            return {file + ": a reference of \"" + result.word + "\" at offset " + at + " holds " +
                        std::to_string(result.value) + ".",
                    "A version 3 concordance cannot store 0, 254 or 255 in a reference."};
        case Outcome::kEndInsideReference:
            return {file + ": the data end at offset " + at + " inside a reference of \"" +
                    result.word + "\"."};
        case Outcome::kEndBehindWord:
            return {file + ": the word \"" + result.word +
                    "\" has no reference; the data end at offset " + at + "."};
        case Outcome::kReferenceBeforeWord:
            return {file + ": a reference at offset " + at + " comes before any word.",
                    "A version 3 concordance cannot store an entry without a word."};
        case Outcome::kStrayZero:
            return {file + ": a 0 at offset " + at + ", before the end of the data.",
                    "A version 2 concordance holds a 0 only as its last byte."};
        case Outcome::kByte188BehindReference:
            return {file + ": a 188 at offset " + at + ", directly behind a reference of \"" +
                        result.word + "\".",
                    "Behind a reference, 188 opens no word and is no book byte."};
        default:
            return {};
    }
}

// One run of zdconv: the command line, both files, the conversion and the summary. Every step
// ends the program when it fails, with the output as it was (or absent).
class Program {
  public:
    explicit Program(std::span<const std::string_view> arguments)
        // Names are taken whole: a cut name could open or create a file the user never named.
        : input_name_(arguments.size() > 0 ? arguments[0] : std::string_view()),
          output_name_(arguments.size() > 1 ? arguments[1] : std::string_view()) {}

    [[noreturn]] void Run() {
        console::ClearScreen();
        console::WriteLine(kBanner);
        if (input_name_.empty() || output_name_.empty()) {
            WriteUsage();
            Stop();
        }
        LockOutputFolder();
        OpenFiles();
        Result result = ConvertOrStop();
        PutInPlace(result.master);
        console::GotoXY(5, 10);
        console::WriteLine();
        console::WriteLine("Number of input bytes  " + Count8(result.input_count));
        console::WriteLine("Number of output bytes " + Count8(result.output_count));
        Finish();
    }

  private:
    // One writer at a time in the output's folder: the temporary file has a fixed name there.
    void LockOutputFolder() {
        const std::string names[] = {output_name_};
        if (LockFoldersOf(names)) {
            console::WriteLine("Output File " + output_name_ + std::string(kInUseByAnotherProgram));
            Stop();
        }
    }

    [[noreturn]] void RefuseOutput(int error) {
        console::WriteLine("Output File " + output_name_ + " error " + std::to_string(error));
        WriteUsage();
        Stop();
    }

    void OpenFiles() {
        if (int error = input_.OpenRead(input_name_); error != 0) {
            console::WriteLine("Input File " + input_name_ + " error " + std::to_string(error));
            WriteUsage();
            Stop();
        }
        // Creating the output empties it; when it is the input under another name (spelling,
        // case, a link, a drive mapping), that would destroy the concordance before a byte is
        // read.
        std::optional<FileId> input_id = IdentifyFile(input_name_);
        std::optional<FileId> output_id = IdentifyFile(output_name_);
        if (input_id && output_id && *input_id == *output_id) {
            console::WriteLine("Input File " + input_name_ + " and Output File " + output_name_ +
                               " are the same file.");
            console::WriteLine("Nothing was written: the output must be another file.");
            Stop();
        }
        // Creating the temporary file cannot fail on an output that may not be written (a
        // folder, a read-only file), and the rename at the end would replace it: ask the output
        // itself first.
        if (int refusal = CheckOutputName(output_name_); refusal != 0) {
            for (const std::string& line : RefusalLines(refusal, output_name_)) {
                console::WriteLine(line);
            }
            Stop();
        }
        if (output_id) {
            File probe;
            if (int error = probe.OpenAppend(output_name_); error != 0) RefuseOutput(error);
            probe.Close();
        }
        temporary_ = TemporaryBeside(output_name_, input_id, output_id);
        if (int error = output_.Create(temporary_, output_name_); error != 0) RefuseOutput(error);
        untouched_ = output_id ? "Output File " + output_name_ + " is unchanged."
                               : "Output File " + output_name_ + " was not created.";
    }

    // Every stop from here on removes the temporary file: what it holds is no concordance, and
    // the message says where the input stopped the conversion. A temporary that cannot be
    // removed is said last.
    [[noreturn]] void StopRemoving() {
        Discard();
        if (!left_behind_.empty()) console::WriteLine(left_behind_);
        Stop();
    }
    [[noreturn]] void ReportRemoving(int error, const std::string& location) {
        Discard();
        if (!left_behind_.empty()) console::WriteLine(left_behind_);
        RuntimeError(error, location);
    }
    void Discard() {
        if (int error = output_.Discard(); error != 0) {
            left_behind_ = temporary_ + " could not be removed (error " + std::to_string(error) +
                           "); delete it.";
        }
    }

    Result ConvertOrStop() {
        Result result;
        try {
            result = Convert(input_, output_.file());
        } catch (const std::bad_alloc&) {
            ReportRemoving(kNotEnoughMemory, "zdconv buffers");
        }
        switch (result.outcome) {
            case Outcome::kDone:
                return result;
            case Outcome::kAlreadyConverted:
                console::Write(" ");
                console::WriteLine();
                console::WriteLine("The concordance you selected has already been converted.");
                StopRemoving();
            case Outcome::kWriteFailed:
                console::WriteLine("ioresult = " + std::to_string(result.error) +
                                   " Result = " + std::to_string(result.written) +
                                   " BufOutSize = " + std::to_string(result.wanted));
                console::WriteLine("Disaster writing Master output probable disk full");
                StopRemoving();
            default:
                // Messages after the progress display start on a line of their own.
                if (console::WhereX() != 1) console::WriteLine();
                for (const std::string& line : InputFaultLines(result, input_name_)) {
                    console::WriteLine(line);
                }
                console::WriteLine(untouched_);
                StopRemoving();
        }
    }

    // The converted file, flushed, replaces the output in one step: a close alone can still
    // lose it on a power cut, and the user trusts it once told.
    void PutInPlace(const concordance::MasterState& written) {
        if (int error = input_.Close(); error != 0) ReportRemoving(error, "zdconv close input");
        // The output is a master: it goes in place with its record, as zdbuild puts one
        // (CommitMaster); the record of what stood there never names the conversion.
        concordance::RecordWriter record;
        const concordance::MasterCommit done =
            concordance::CommitMaster(output_, output_name_, written, record);
        if (done.record_error != 0) {
            ReportRemoving(done.record_error,
                           "zdconv clear " + concordance::RecordName(output_name_));
        }
        Status put = CommitFailure(done.commit, "zdconv", temporary_, output_name_);
        if (!put.ok()) {
            Discard();  // nothing pending once renamed
            // The emptied record of the master left in place is none: it goes with the rest.
            (void)concordance::RemoveRecord(output_name_);
            if (!left_behind_.empty()) console::WriteLine(left_behind_);
            EndOn(put);
        }
    }

    const std::string input_name_, output_name_;
    File input_;
    ReplaceFile output_;
    std::string temporary_;
    std::string untouched_;    // the closing line of a refused input
    std::string left_behind_;  // said last when the temporary file cannot be removed
};

}  // namespace

int Run(std::span<const std::string_view> arguments) {
    StartProgram();
    Program(arguments).Run();
}

}  // namespace zd::converter

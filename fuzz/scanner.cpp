// The scanner over arbitrary book text bytes, with both word steps: zdbuild's FileWord (records
// in "TempCord.txt", words without a leading letter in "BadWord") and zdtally's CountWord, in
// both of its ways of resuming after a match. The text is scanned as two books of one run, so
// that the verse reference carried from one book into the next is exercised too. Then the same
// bytes are scanned once more behind a verse of blanks that puts their middle on the boundary
// of the first two 32,000-byte blocks, where a small input would otherwise never reach.
#include "scanner/scanner.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "builder/file_word.h"
#include "counter/counter.h"
#include "fuzz_support.h"
#include "platform/process.h"
#include "settings/exclude.h"
#include "settings/settings.h"

namespace {

using zd::scanner::AfterSkip;

constexpr char kBook[] = "BOOK.TXT";

// Every record FileWord wrote: a word that starts with a letter and holds only letters and
// apostrophes, zero-filled; the book scanned; a chapter and verse the concordance can hold.
ZD_FUZZ_HARNESS void CheckTempCord(int book) {
    std::string records = zd::fuzz::ReadFile(std::string(zd::scanner::kTempCordName));
    ZD_FUZZ_CHECK(records.size() % zd::scanner::kWordRecordSize == 0);
    for (std::size_t at = 0; at < records.size(); at += zd::scanner::kWordRecordSize) {
        auto byte = [&](std::size_t i) { return zd::fuzz::ByteAt(records, at + i); };
        ZD_FUZZ_CHECK(byte(0) >= 'a' && byte(0) <= 'z');
        bool ended = false;
        for (int i = 1; i < zd::scanner::kWordFieldSize; ++i) {
            if (byte(i) == 0) {
                ended = true;
                continue;
            }
            ZD_FUZZ_CHECK(!ended);
            ZD_FUZZ_CHECK((byte(i) >= 'a' && byte(i) <= 'z') || byte(i) == '\'');
        }
        ZD_FUZZ_CHECK(byte(16) == book);
        for (int i : {17, 18}) ZD_FUZZ_CHECK(byte(i) != 0 && byte(i) < 254);
    }
}

void ScanWithFileWord(int book, const zd::settings::ExcludeList& excluded,
                      zd::scanner::VerseState& verse) {
    zd::builder::FileWord step(kBook, excluded);
    try {
        zd::platform::EndOn(zd::scanner::ScanBook(book, kBook, step, verse));
        CheckTempCord(book);
    } catch (const zd::platform::ProgramExit&) {
    }
}

void ScanWithCountWord(std::string_view word, AfterSkip after) {
    zd::scanner::VerseState verse;
    zd::counter::CountWord step(zd::counter::MakeSearchWord(word), after);
    try {
        zd::platform::EndOn(zd::scanner::ScanBook(1, kBook, step, verse));
        ZD_FUZZ_CHECK(step.MatchCount() >= 0);
    } catch (const zd::platform::ProgramExit&) {
    }
}

void ScanAll(std::string_view text, bool padded, const zd::settings::ExcludeList& excluded) {
    zd::fuzz::WriteFile(kBook, text);
    zd::scanner::VerseState verse;  // one run's: the second book goes on from the first
    ScanWithFileWord(1, excluded, verse);
    if (!padded) ScanWithFileWord(2, excluded, verse);

    // Search words of each kind: a common one, a one-letter prefix, one with an apostrophe
    // (never matches), and one of the full 16 letters.
    static constexpr std::string_view kWords[] = {"the", "a", "o'er", "Lordlordlordlord"};
    std::string_view word = kWords[text.size() % 4];
    ScanWithCountWord(word, padded ? AfterSkip(text.size() % 2) : AfterSkip::kParseMarker);
    if (!padded) ScanWithCountWord(word, AfterSkip::kPassMarker);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zd::fuzz::StartInput();
    zd::settings::ExcludeList excluded;
    zd::fuzz::WriteFile("EXCL.XCL", "the\r\nAND\r\nof\r\n");
    try {
        zd::platform::EndOn(zd::settings::LoadExcludeList("EXCL.XCL", excluded));
    } catch (const zd::platform::ProgramExit&) {
        std::abort();  // the fixed list above is well within bounds
    }

    std::string_view text = zd::fuzz::AsText(data, size);
    ScanAll(text, false, excluded);
    if (std::string padded =
            zd::fuzz::PadToBlockBoundary("\x1fGE  1:1 ", " ", 1, text, zd::scanner::kBlockSize);
        !padded.empty()) {
        ScanAll(padded, true, excluded);
    }
    return 0;
}

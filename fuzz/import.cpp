// zdimport over arbitrary input of each format: the first byte picks the format (detected,
// `bible -f`, VPL, USFM, an OSIS file, one SWORD entry's OSIS markup), the exclusion list
// reader, or the whole import into a directory (with the same bytes as the exclusion list);
// the rest is the file. Bad input may only
// give an ImportError. Input that is accepted must give book texts that zdbuild takes whole:
// every book is scanned with zdbuild's word step, and a stop there is a finding.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "builder/file_word.h"
#include "fuzz_support.h"
#include "importer/bible_text.h"
#include "importer/book_files.h"
#include "importer/importer.h"
#include "importer/osis_text.h"
#include "platform/process.h"
#include "scanner/scanner.h"
#include "settings/exclude.h"
#include "settings/settings.h"

namespace {

namespace imp = zd::importer;

constexpr char kInput[] = "bible.txt";
constexpr char kBook[] = "BOOK.TXT";

ZD_FUZZ_HARNESS void CheckExcludeWords(std::string_view content) {
    std::vector<std::string> words;
    try {
        words = imp::ParseExcludeWords(kInput, content);
    } catch (const imp::ImportError&) {
        return;
    }
    ZD_FUZZ_CHECK(words.size() <= static_cast<std::size_t>(imp::kMaxExcludeWords));
    for (const std::string& word : words) {
        ZD_FUZZ_CHECK(!word.empty() && word.size() <= imp::kMaxExcludeLength);
        for (char c : word) ZD_FUZZ_CHECK((c >= 'a' && c <= 'z') || c == '\'');
    }
}

// The book text bytes: verse markers (byte 31 and the four bytes of the abbreviation), CR LF
// line ends, and otherwise printable ASCII only.
ZD_FUZZ_HARNESS void CheckBookBytes(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 31) {
            i += 4;
            continue;
        }
        ZD_FUZZ_CHECK((b >= 32 && b <= 126) || b == '\r' || b == '\n');
    }
}

// Empty: every word reaches "TempCord.txt" or "BadWord".
const zd::settings::ExcludeList kNoExclusions;

void ScanBooks(const imp::BookCollection& books) {
    zd::scanner::VerseState verse;
    for (int book = 1; book <= zd::books::CanonBookCount(); ++book) {
        if (!books.Has(book)) continue;
        CheckBookBytes(books.Bytes(book));
        zd::fuzz::WriteFile(kBook, books.Bytes(book));
        zd::builder::FileWord step(kBook, kNoExclusions);
        try {
            zd::platform::EndOn(zd::scanner::ScanBook(book, kBook, step, verse));
        } catch (const zd::platform::ProgramExit&) {
            std::fprintf(stderr, "zdbuild stops on imported book %d\n", book);
            std::abort();
        }
    }
}

// The whole job: bad input changes nothing in the output directory; good input leaves a
// complete import there, "ZANDORE.DEF" included.
void ImportWhole(std::string_view content) {
    zd::fuzz::WriteFile(kInput, content);
    std::filesystem::create_directory("out");
    imp::ImportOptions options;
    options.inputs = {kInput};
    options.out_dir = "out";
    options.exclude_file = kInput;
    try {
        imp::ImportReport report = imp::Import(options);
        ZD_FUZZ_CHECK(zd::fuzz::Exists("out/ZANDORE.DEF"));
        ZD_FUZZ_CHECK(report.books > 0 && report.verses > 0);
    } catch (const imp::ImportError&) {
        ZD_FUZZ_CHECK(std::filesystem::is_empty("out"));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    zd::fuzz::StartInput();

    std::string_view content = zd::fuzz::AsText(data + 1, size - 1);
    static constexpr imp::Format kFormats[] = {imp::Format::kAuto, imp::Format::kBible,
                                               imp::Format::kVpl, imp::Format::kUsfm};
    const unsigned choice = data[0] % 8;
    if (choice == 6) {
        // A fragment gives text or false; the collection takes what it gives or refuses it in
        // a message (a character that no folding turns into letters).
        imp::OsisFragment fragment;
        std::string text, title;
        if (!fragment.Read(content, text, title)) return 0;
        try {
            imp::BookCollection books({zd::books::Canon::kAll, true});
            imp::SourceVerse v;
            v.file = kInput;
            v.name = "Gen";
            v.book = 1;
            v.chapter = 1;
            v.verse = 0;
            v.title = true;
            v.text = title;
            books.Verse(v);
            v.verse = 1;
            v.title = false;
            v.text = text;
            books.Verse(v);
            ScanBooks(books);
        } catch (const imp::ImportError&) {
        }
        return 0;
    }
    if (choice == 7) {
        zd::fuzz::WriteFile(kInput, content);
        imp::BookCollection books({zd::books::Canon::kAll, true});
        try {
            imp::ReadOsisFile(kInput, books);
        } catch (const imp::ImportError&) {
            return 0;
        }
        ScanBooks(books);
        return 0;
    }
    if (choice == 4) {
        CheckExcludeWords(content);
        return 0;
    }
    if (choice == 5) {
        ImportWhole(content);
        return 0;
    }
    imp::BookCollection books;
    try {
        imp::ReadBibleText(kInput, content, kFormats[choice], books);
    } catch (const imp::ImportError&) {
        return 0;
    }
    ZD_FUZZ_CHECK(books.TotalVerses() >= 0);
    ScanBooks(books);
    return 0;
}

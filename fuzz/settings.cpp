// The settings module over arbitrary "ZANDORE.DEF", "ConBooks.txt" and exclusion files: one
// input holds the three, split at "\n%%\n". Every field stays within its size, and the
// number reading agrees with itself.
#include "settings/settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/process.h"
#include "platform/text.h"
#include "settings/exclude.h"

namespace {

ZD_FUZZ_HARNESS void CheckNumberReading(std::string_view text) {
    std::optional<std::int64_t> number = zd::platform::TryReadWholeNumber(text);
    ZD_FUZZ_CHECK(zd::platform::ReadWholeNumber(text) == number.value_or(0));
    std::string upper(text);
    zd::platform::UpperCaseText(upper);
    ZD_FUZZ_CHECK(upper.size() == text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        ZD_FUZZ_CHECK(upper[i] == ((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zd::fuzz::StartInput();
    zd::settings::SettingsRecord settings;
    zd::settings::BookListRecord books;
    auto parts = zd::fuzz::SplitParts(zd::fuzz::AsText(data, size), 3);
    zd::fuzz::WriteFile("ZANDORE.DEF", parts[0]);
    zd::fuzz::WriteFile("ConBooks.txt", parts[1]);
    zd::fuzz::WriteFile("EXCL.XCL", parts[2]);

    for (std::string_view rest = parts[0]; !rest.empty();) {
        std::size_t end = rest.find('\n');
        CheckNumberReading(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }

    try {
        // A file written whole reads whole: whatever it holds, it is no error.
        ZD_FUZZ_CHECK(zd::settings::ReadDefaults(settings).ok());
    } catch (const zd::platform::ProgramExit&) {
        std::abort();  // always returns
    }
    ZD_FUZZ_CHECK(!settings.Dir.empty());
    ZD_FUZZ_CHECK(settings.ConcordanceName.size() <= 255 && settings.ExcludeName.size() <= 255);

    // The book list and the exclusion list from the files of this input, wherever DIR= points.
    settings.Dir.clear();
    settings.ExcludeName = "EXCL.XCL";
    try {
        zd::platform::EndOn(zd::settings::ReadBookList(settings, books));
        ZD_FUZZ_CHECK(books.BookCount >= 0 && books.BookCount <= zd::settings::kMaxBooks);
        for (int k = 1; k <= books.BookCount; ++k) {
            ZD_FUZZ_CHECK(books.BookFile[k].size() <= 12);
            ZD_FUZZ_CHECK(books.BookAbbrev[k].size() <= 4);
        }
    } catch (const zd::platform::ProgramExit&) {
    }
    try {
        zd::settings::ExcludeList excluded;
        zd::platform::EndOn(zd::settings::LoadExcludeList(settings.ExcludeName, excluded));
        ZD_FUZZ_CHECK(excluded.Count() >= 0 && excluded.Count() <= zd::settings::kMaxExclude);
        (void)excluded.IsExcluded("the");
    } catch (const zd::platform::ProgramExit&) {
    }
    return 0;
}

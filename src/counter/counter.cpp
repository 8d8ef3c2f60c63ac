#include "counter/counter.h"

#include <algorithm>
#include <cstring>

#include "platform/console.h"
#include "platform/display.h"
#include "platform/process.h"
#include "platform/text.h"
#include "settings/settings.h"

namespace zd::counter {

namespace console = platform::console;
using platform::EndOn;
using platform::Finish;
using platform::ShowScreen;
using platform::StartProgram;
using platform::Stop;
using platform::TryReadWholeNumber;

namespace {

// A book range argument counts with its first three characters only ("1000" reads as 100).
constexpr std::size_t kRangeArgumentLength = 3;

// Screen rows of the program (rows count from 1).
constexpr int kBannerGapRow = 15;
constexpr int kBookRow = 1;
constexpr int kStatusTop = 2, kStatusBottom = 5;
constexpr int kResultRow = 18;
constexpr int kCountColumn = 22;  // on the status window's second row, right of the verse

std::optional<std::int64_t> RangeNumber(std::optional<std::string_view> argument) {
    if (!argument) return std::nullopt;
    return TryReadWholeNumber(argument->substr(0, kRangeArgumentLength));
}

}  // namespace

std::string MakeSearchWord(std::string_view argument) {
    std::string word(argument.substr(0, kMaxSearchWord));
    for (char& c : word) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return word;
}

BookRange ReadBookRange(std::optional<std::string_view> first_argument,
                        std::optional<std::string_view> last_argument, int book_count) {
    BookRange range;
    // Three characters hold at most 999 (or $FFF), so both numbers fit an int.
    std::optional<std::int64_t> first = RangeNumber(first_argument);
    range.first = first && *first >= 1 ? static_cast<int>(*first) : 1;
    std::optional<std::int64_t> last = RangeNumber(last_argument);
    range.last = last ? static_cast<int>(*last) : book_count;
    if (range.last > book_count) range.last = book_count;
    return range;
}

CountWord::CountWord(std::string_view search_word, scanner::AfterSkip after) : after_(after) {
    length_ = std::min(search_word.size(), sizeof word_);
    std::memcpy(word_, search_word.data(), length_);
}

void CountWord::Word(const scanner::WordRecord& record) {
    // The word text is the leading run of a to z: an apostrophe ends it, and so does the first
    // zero byte of a shorter word; it never reaches the reference bytes.
    std::size_t run = 0;
    while (run < static_cast<std::size_t>(scanner::kWordFieldSize) && record.bytes[run] >= 'a' &&
           record.bytes[run] <= 'z') {
        ++run;
    }
    if (run != length_ || std::memcmp(record.bytes.data(), word_, length_) != 0) return;
    ++match_count_;
    console::GotoXY(kCountColumn, 2);
    console::Write(match_count_);
    SkipToVerseMarker(after_);
}

int Run(std::span<const std::string_view> arguments) {
    StartProgram();
    settings::SettingsRecord settings;
    settings::BookListRecord books;
    EndOn(settings::ReadDefaults(settings));
    EndOn(settings::ReadBookList(settings, books));

    // Argument i counts from 1, the first behind the program's name.
    auto argument = [&](std::size_t i) -> std::optional<std::string_view> {
        if (i <= arguments.size()) return arguments[i - 1];
        return std::nullopt;
    };
    std::string search_word = MakeSearchWord(argument(1).value_or(""));
    BookRange range = ReadBookRange(argument(2), argument(3), books.BookCount);

    console::GotoXY(1, kBannerGapRow);
    console::WriteLine();
    console::WriteLine(kTallyBanner);
    if (search_word.empty()) {
        for (std::string_view line : kTallyUsage) console::WriteLine(line);
        Stop();
    }

    CountWord count_word(search_word);
    scanner::VerseState verse;  // for the whole run, carried from book to book
    for (int k = range.first; k <= range.last; ++k) {
        console::Window(1, kBookRow, console::kColumns, kBookRow);
        console::ClearWindow();
        console::Write(books.BookFile[k]);
        console::Window(1, kStatusTop, console::kColumns, kStatusBottom);
        std::string path = settings::BookPath(settings, books, k);
        EndOn(scanner::ScanBook(k, path, count_word, verse));
        ShowScreen();
    }

    console::Window(1, kResultRow, console::kColumns, kResultRow);
    console::Write("Word " + search_word + " found " + std::to_string(count_word.MatchCount()) +
                   " times.");
    Finish();
}

}  // namespace zd::counter

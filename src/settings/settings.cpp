#include "settings/settings.h"

#include <cstddef>
#include <limits>

#include "platform/block_reader.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/text.h"

namespace zd::settings {

using platform::File;
using platform::IsDirectory;
using platform::kFileNotFound;
using platform::kPathNotFound;
using platform::Status;
using platform::TextReader;
using platform::UpperCaseText;

namespace {

constexpr std::size_t kMaxBookFile = 12;
constexpr std::size_t kMaxBookAbbrev = 4;

// Where a key's value goes; the order is the order in which keys are compared.
enum class Target {
    kDir,
    kConcordance,
    kExclude,
};

struct Key {
    std::string_view text;
    Target target;
};

constexpr Key kKeys[] = {
    {"DIR=", Target::kDir},
    {"CONCORDANCE=", Target::kConcordance},
    {"EXCLUDE=", Target::kExclude},
};

std::string Cut(std::string_view text, std::size_t length) {
    return std::string(text.substr(0, length));
}

// The value after `key` in `line`, once the line is cut to `keep` characters.
std::string ValueOf(const std::string& line, std::size_t key_length, std::size_t keep) {
    // The cut counts the key as well: "REVERSEV=12345" kept to 13 characters leaves "1234". The
    // longest colour name still fits, as "BOARDERB=LIGHTMAGENTA" has 21 of the 22 characters.
    std::string kept = Cut(line, keep);
    // A line that is only the key gives an empty value, which ReadDefaults treats like a key that
    // was not there.
    return kept.size() > key_length ? kept.substr(key_length) : std::string();
}

}  // namespace

namespace {

// A file that is not there (or a folder at its name) is no settings file; any other failed open
// or read is an error: the settings it holds would be replaced by the defaults unnoticed.
bool Missing(int error, std::string_view name) {
    return error == kFileNotFound || error == kPathNotFound || IsDirectory(name);
}

}  // namespace

Status ReadDefaults(SettingsRecord& settings) {
    settings.Dir.clear();
    settings.ConcordanceName.clear();
    settings.ExcludeName.clear();
    settings.written = {};

    File file;
    const int open_error = file.OpenRead("ZANDORE.DEF");
    if (open_error != 0 && !Missing(open_error, "ZANDORE.DEF")) {
        return Status::RuntimeError(open_error, "ZANDORE.DEF");
    }
    if (open_error == 0) {
        settings.written.found = true;
        TextReader reader(file);
        for (;;) {
            // The end of the file reads as an empty line, and the first empty line ends the file.
            std::string line = reader.ReadLine();
            if (line.empty()) break;
            const std::string written = line;
            UpperCaseText(line);
            for (const Key& key : kKeys) {
                if (line.compare(0, key.text.size(), key.text) != 0) continue;
                std::size_t n = key.text.size();
                switch (key.target) {
                    case Target::kDir:
                        settings.Dir = ValueOf(line, n, kMaxPath);
                        settings.written.dir = ValueOf(written, n, kMaxPath);
                        break;
                    case Target::kConcordance:
                        settings.ConcordanceName = ValueOf(line, n, kMaxPath);
                        settings.written.concordance = ValueOf(written, n, kMaxPath);
                        break;
                    case Target::kExclude:
                        settings.ExcludeName = ValueOf(line, n, kMaxPath);
                        settings.written.exclude = ValueOf(written, n, kMaxPath);
                        break;
                }
                break;
            }
        }
        if (int error = reader.error(); error != 0)
            return Status::RuntimeError(error, "ZANDORE.DEF");
        file.Close();  // opened for reading only: nothing a failing close could lose
    }

    if (settings.Dir.empty()) settings.Dir = "C:\\BIBLE\\";
    if (settings.ConcordanceName.empty()) settings.ConcordanceName = "ZANDORE.KJV";
    if (settings.ExcludeName.empty()) settings.ExcludeName = "CONWORD.XCL";
    settings.ConcordanceName = Cut(settings.Dir + settings.ConcordanceName, kMaxPath);
    settings.ExcludeName = Cut(settings.Dir + settings.ExcludeName, kMaxPath);

    return Status::Ok();
}

// `k` is used as the index unchecked, so it must be a book number from 1 to BookCount.
std::string BookPath(const SettingsRecord& settings, const BookListRecord& books, int k) {
    return Cut(settings.Dir + books.BookFile[static_cast<std::size_t>(k)], kMaxPath);
}

Status ReadBookList(const SettingsRecord& settings, BookListRecord& books) {
    books.BookCount = 0;
    File file;
    const std::string name = Cut(settings.Dir + "ConBooks.txt", kMaxPath);
    if (int error = file.OpenRead(name); error != 0) {
        if (!Missing(error, name)) return Status::RuntimeError(error, name);
        for (int k = 1; k <= kDefaultBookCount; ++k) {
            books.BookFile[k] = std::string(DefaultBookFile(k));
            books.BookAbbrev[k] = std::string(DefaultBookAbbrev(k));
            books.BookFileWritten[k] = books.BookFile[k];
        }
        books.BookCount = kDefaultBookCount;
        return Status::Ok();
    }
    TextReader reader(file);
    while (!reader.AtEnd()) {
        ++books.BookCount;
        if (books.BookCount > kMaxBooks) {
            books.BookCount = 0;
            return Status::Stop("Only " + std::to_string(kMaxBooks) + " books can be used.");
        }
        std::string line = reader.ReadLine();
        std::size_t comma = line.find(',');
        int k = books.BookCount;
        if (comma == std::string::npos) {
            books.BookFile[k] = Cut(line, kMaxBookFile);
            books.BookAbbrev[k].clear();
        } else {
            books.BookFile[k] = Cut(std::string_view(line).substr(0, comma), kMaxBookFile);
            books.BookAbbrev[k] = Cut(std::string_view(line).substr(comma + 1), kMaxBookAbbrev);
        }
    }
    // A list cut short by a failed read would name fewer books, and the build's book numbers
    // would be refused as if the user had mistyped them.
    if (int error = reader.error(); error != 0) {
        books.BookCount = 0;
        return Status::RuntimeError(error, name);
    }
    for (int k = 1; k <= books.BookCount; ++k) {
        books.BookFileWritten[k] = books.BookFile[k];
        UpperCaseText(books.BookFile[k]);
        UpperCaseText(books.BookAbbrev[k]);
    }
    file.Close();
    return Status::Ok();
}

}  // namespace zd::settings

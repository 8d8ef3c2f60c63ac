// zdimport's job: read Bible texts, turn them into the book text files of the scanner, write them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "booktext/words.h"
#include "importer/ascii_text.h"
#include "importer/bible_text.h"
#include "importer/book_files.h"
#include "importer/strongs_files.h"
#include "importer/sword_source.h"
#include "settings/exclude.h"

namespace zd::importer {

inline constexpr int kMaxExcludeWords = settings::kMaxExclude;
inline constexpr std::size_t kMaxExcludeLength = booktext::kMaxWordLength;

struct ImportOptions {
    std::vector<std::string> inputs;          // names for the path layer
    std::string out_dir;                      // an existing directory
    Format format = Format::kAuto;            // kAuto: detected per input
    std::optional<std::string> exclude_file;  // words to write to "CONWORD.XCL"
    CollectOptions collect;                   // the canon, psalm titles
    std::optional<std::string> common_words;  // a built-in list to exclude: "english", "spanish"
    std::optional<std::string> sword_module;  // a SWORD module to read before the inputs
};

struct InputReport {
    std::string file;
    Format format = Format::kAuto;
    std::int64_t verses = 0;  // 0 for a USFM file of front or back matter, which is passed over
};

struct ImportReport {
    std::vector<InputReport> inputs;
    std::int64_t verses = 0;
    int books = 0;
    TextChanges changes;
    std::int64_t original_verses = 0;  // verses whose text the folding changed
    CollectCounts counts;
    SwordCounts sword;
    // Words in more verses than an entry holds, added to CONWORD.XCL (those not already in it).
    std::vector<WordVerseCounter::Word> forced_exclusions;
    std::size_t excluded_words = 0;  // the words of CONWORD.XCL when it was written
    OutputResult output;
    StrongsReport strongs;  // the concordance of Strong's numbers, where the input has them
};

// Reads every input, then writes the output. The book texts go to temporaries in the output
// directory as they are read ("GEN.TXT.part"); only once all input is read and checked does
// anything take its name, so bad input changes nothing there (the temporaries go again, with a
// folder made for them). Throws ImportError with a message
// naming the file (and the line) on bad input, a missing file, an input without verses, or a
// failure to write.
ImportReport Import(const ImportOptions& options);

// The most bytes of one input read whole (a Bible text with notes is some 10 MB); a larger
// input, or one that never ends such as a device, is refused before memory runs out.
inline constexpr std::size_t kMaxInputBytes = 64 * 1024 * 1024;

// The whole content of a file. Throws ImportError when it cannot be opened or read, or when it
// holds more than kMaxInputBytes.
std::string ReadWholeFile(std::string_view file);

// The first 4 KB of a file (fewer when it is shorter), to tell its format.
std::string ReadHead(std::string_view file);

// The words of an exclusion list to give zdbuild: one a line, letters and apostrophes only, 1 to
// 16 characters, at most 100 words; blank lines and lines starting with '#' are passed over.
// Returned in lower case. Throws ImportError naming the line of a word zdbuild could not use.
std::vector<std::string> ParseExcludeWords(std::string_view file, std::string_view content);

}  // namespace zd::importer

#include "importer/importer.h"

#include <algorithm>
#include <optional>

#include "importer/input_file.h"
#include "importer/osis_text.h"
#include "importer/strongs_files.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/path.h"

namespace zd::importer {

using platform::IdentifyFile;

namespace {

// True for an empty string too, so a caller that has ruled this out may take front() of what is
// left.
bool OnlyBlanks(std::string_view s) {
    for (char c : s) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    }
    return true;
}

// Every verse to the English book texts first (which refuse what is wrong), then to the numbers.
class BothCollections : public VerseSink {
  public:
    BothCollections(BookCollection& books, StrongsCollection& numbers)
        : books_(books), numbers_(numbers) {}
    void Verse(const SourceVerse& verse) override {
        books_.Verse(verse);
        numbers_.Verse(verse);
    }

  private:
    BookCollection& books_;
    StrongsCollection& numbers_;
};

}  // namespace

std::string ReadWholeFile(std::string_view file) {
    InputFile in(file);
    std::string content;
    char block[64 * 1024];
    for (;;) {
        std::size_t n = in.Read(block, sizeof block);
        if (content.size() + n > kMaxInputBytes) {
            const std::string limit = std::to_string(kMaxInputBytes / (1024 * 1024)) + " MB";
            throw ImportError(std::string(file) +
                              (in.compression().empty() ? " is larger than " + limit
                                                        : " unpacks to more than " + limit) +
                              ", far more than any Bible text: is it the right file?");
        }
        content.append(block, n);
        if (n < sizeof block) break;
    }
    return content;
}

std::string ReadHead(std::string_view file) {
    InputFile in(file);
    std::string head(4096, '\0');
    head.resize(in.Read(head.data(), head.size()));
    return head;
}

std::vector<std::string> ParseExcludeWords(std::string_view file, std::string_view content) {
    std::vector<std::string> words;
    int line_number = 0;
    std::string_view line;
    while (TakeLine(content, line)) {
        ++line_number;
        if (OnlyBlanks(line) || line.front() == '#') continue;
        std::string label = std::string(file) + " line " + std::to_string(line_number) + ": ";
        std::string word;
        for (char c : line) {
            // Folded before the test: 'G' (71) becomes 'g' (103). A blank between letters, as in
            // "of the", is refused rather than taken as the edge of a second word.
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
            // The scanner's words hold a to z and the apostrophe only; any other entry would
            // exclude nothing, which is a mistake worth a message here.
            if (!((c >= 'a' && c <= 'z') || c == '\'')) {
                throw ImportError(label + "\"" + std::string(line) +
                                  "\" is not a word (letters and apostrophes only)");
            }
            word.push_back(c);
        }
        if (word.size() > kMaxExcludeLength) {
            throw ImportError(label + "\"" + word + "\" is longer than 16 letters, " +
                              "the longest word the concordance holds");
        }
        // Tested before the push: the 100th word is taken, the 101st stops the import. A word
        // listed twice counts twice here.
        if (words.size() == kMaxExcludeWords) {
            throw ImportError(label + "more than 100 words; zdbuild excludes at most 100");
        }
        words.push_back(word);
    }
    return words;
}

ImportReport Import(const ImportOptions& options) {
    ImportReport report;
    std::optional<std::vector<std::string>> exclude;
    std::vector<std::string> existing_exclude;
    if (options.exclude_file) {
        exclude = ParseExcludeWords(*options.exclude_file, ReadWholeFile(*options.exclude_file));
    }

    std::vector<std::string> inputs = options.inputs;
    if (options.exclude_file) inputs.push_back(*options.exclude_file);
    // The book texts go to their parts in the folder as they are read; dropped (a refusal, a
    // failure), the spool takes them away again.
    BookSpool spool(options.out_dir, inputs);
    std::optional<BookCollection> held_books(std::in_place, options.collect);
    BookCollection& books = *held_books;
    books.SpoolTo(spool);
    StrongsCollection numbers(options.collect);
    numbers.SpoolBeside(spool);
    BothCollections sink(books, numbers);
    if (options.sword_module) {
        report.sword = ReadSwordModule(*options.sword_module, sink);
        report.inputs.push_back({*options.sword_module, Format::kSword, books.TotalVerses()});
    }
    for (const std::string& input : options.inputs) {
        // OSIS is streamed: an XML file may be far larger than a text read whole.
        if (options.format == Format::kOsis ||
            (options.format == Format::kAuto && LooksLikeXml(ReadHead(input)))) {
            std::int64_t before = books.TotalVerses();
            ReadOsisFile(input, sink);
            report.inputs.push_back({input, Format::kOsis, books.TotalVerses() - before});
            continue;
        }
        std::string content = ReadWholeFile(input);
        if (OnlyBlanks(content)) throw ImportError(input + ": the text is empty");
        if (content.starts_with("\xFF\xFE") || content.starts_with("\xFE\xFF")) {
            throw ImportError(input + ": the text is UTF-16; convert it to UTF-8 " +
                              "(iconv -f UTF-16 -t UTF-8)");
        }
        std::int64_t before = books.TotalVerses();
        InputReport in;
        in.file = input;
        in.format = ReadBibleText(input, content, options.format, sink);
        in.verses = books.TotalVerses() - before;
        report.inputs.push_back(in);
    }
    if (books.TotalVerses() == 0) throw ImportError("the input holds no verses");
    books.Finish();

    // The words to exclude: the user's list (or, without one, the list already in the folder),
    // a built-in one, and every word whose entry could not hold all its verses.
    if (!exclude) {
        std::string existing = std::string(options.out_dir) + "/CONWORD.XCL";
        if (IdentifyFile(existing)) {
            existing_exclude = ParseExcludeWords(existing, ReadWholeFile(existing));
        }
    }
    std::vector<std::string> words = exclude ? *exclude : existing_exclude;
    auto add = [&](const std::string& w) {
        if (std::find(words.begin(), words.end(), w) == words.end()) words.push_back(w);
    };
    if (options.common_words) {
        for (const std::string& w : CommonWords(*options.common_words)) add(w);
    }
    for (const WordVerseCounter::Word& w : books.words().TooFrequent()) {
        if (std::find(words.begin(), words.end(), w.word) != words.end()) continue;
        report.forced_exclusions.push_back(w);
        words.push_back(w.word);
    }
    if (words.size() > static_cast<std::size_t>(kMaxExcludeWords)) {
        throw ImportError("the exclusion list would hold " + std::to_string(words.size()) +
                          " words, more than the 100 zdbuild excludes; shorten the list given");
    }
    if (exclude || options.common_words || !report.forced_exclusions.empty()) {
        exclude = words;
        report.excluded_words = words.size();
    }
    books.RefuseBooksPastTheBuild(words);

    report.verses = books.TotalVerses();
    report.books = books.BooksPresent();
    report.changes = books.changes();
    report.original_verses = books.OriginalVerses();
    report.counts = books.Counts();
    report.output = WriteBookFiles(books, options.out_dir, exclude ? &*exclude : nullptr, inputs);
    // The book texts stand on disk: their memory goes to the numbers' book texts, made next.
    held_books.reset();
    try {
        report.strongs = WriteStrongsFiles(numbers, options.out_dir, inputs);
    } catch (const ImportCutShort& e) {
        throw;
    } catch (const ImportError& e) {
        // The book texts stand whole; only the concordance of numbers is missing.
        throw ImportCutShort(e.what() + std::string(" (the book texts are written; the folder ") +
                                 std::string(kStrongsFolder) + " is not whole)",
                             true);
    }
    return report;
}

}  // namespace zd::importer

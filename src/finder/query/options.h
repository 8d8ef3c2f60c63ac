// zdfind's command line: what to look for, where, and how to print it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zd::finder {

// --color=WHEN, as grep has it.
enum class ColorMode { kAuto, kAlways, kNever };
// "auto", "always", "never", and grep's other names for them (tty, if-tty; yes, force; no,
// none). False for any other value.
bool ParseColorMode(std::string_view value, ColorMode& mode);

// --sort of --words and --list: the concordance's order, or most verses first.
enum class WordOrder { kWord, kCount };
bool ParseWordOrder(std::string_view value, WordOrder& order);

// --format of --book.
enum class BookFormat { kText, kHtml };

struct Options {
    // Output forms.
    bool text = false, by_book = false, dump = false, count = false, json = false;
    bool kwic = false;      // keyword in context, a line a verse
    std::size_t width = 0;  // --kwic=N, --width N: the line's width; 0 the terminal's
    ColorMode color = ColorMode::kAuto;
    int before = -1, after = -1;  // -B, -A, --context: verses around each; -1 not asked
    bool words_list = false;      // --words: the words of the concordance with their counts
    bool list = false;            // --list: the words the search's terms took in
    WordOrder sort = WordOrder::kWord;
    bool sort_given = false;
    bool book = false;  // --book: the concordance in keyword-in-context form
    BookFormat format = BookFormat::kText;
    bool format_given = false;
    bool help = false, version = false;
    // How the words combine and what they are.
    bool any = false;                    // the verses of any word instead of all of them
    bool regex = false;                  // every word is a regular expression over the word list
    bool forms = false;                  // every word stands for all words of its stem
    std::string language;                // the stemmer's language for --forms (english by default)
    bool show = false;                   // the arguments are references, not words
    bool strongs_of = false;             // the Strong's numbers the one word translates
    bool lexicon = false;                // the arguments are Strong's numbers: their entries
    std::vector<std::string> dirs;       // -C DIR, in order; none means the current directory
    std::vector<std::string> ranges;     // --in RANGE, each as given
    std::vector<std::string> not_words;  // --not WORD
    std::vector<std::string> words;      // the other arguments

    bool context() const { return before >= 0 || after >= 0; }
};

// Fills `options` from the arguments (without the program name). False with `problem` set for
// an unknown option, an option without its value, or options that exclude each other.
bool ParseOptions(const std::vector<std::string>& arguments, Options& options,
                  std::string& problem);

extern const char* const kUsage;

}  // namespace zd::finder

// zdfind's command line: what to look for, where, and how to print it.
#pragma once

#include <string>
#include <vector>

namespace zd::finder {

struct Options {
    // Output forms.
    bool text = false, by_book = false, dump = false, count = false, json = false;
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
};

// Fills `options` from the arguments (without the program name). False with `problem` set for
// an unknown option, an option without its value, or options that exclude each other.
bool ParseOptions(const std::vector<std::string>& arguments, Options& options,
                  std::string& problem);

extern const char* const kUsage;

}  // namespace zd::finder

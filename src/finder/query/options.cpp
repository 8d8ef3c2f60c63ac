#include "finder/query/options.h"

#include <string_view>

namespace zd::finder {

const char* const kUsage =
    "usage: zdfind [--text | --by-book] WORD...\n"
    "       zdfind [OPTION...] WORD... [--not WORD]...\n"
    "       zdfind --show REFERENCE...\n"
    "       zdfind --dump\n"
    "       zdfind H7225 | G26 ...   zdfind --strongs-of WORD   zdfind --lexicon G26\n"
    "Looks words up in the concordance that ZANDORE.DEF in the current directory names.\n"
    "  WORD           a word in any case (a trailing 's is dropped, as the build does);\n"
    "                 several words give the verses that hold all of them;\n"
    "                 * and ? stand for any letters and one letter ('*ness', 'la?b');\n"
    "                 words in one argument are a phrase ('in the beginning')\n"
    "  -C, --data DIR act as if started in DIR; repeat it to ask several translations\n"
    "  --in RANGE     only the books of RANGE: GEN, GEN-DEU, Matthew-John, OT, NT;\n"
    "                 repeat it or join ranges with commas\n"
    "  --any          the verses that hold any of the words\n"
    "  --not WORD     leave out the verses that hold WORD (repeatable)\n"
    "  --regex        every WORD is a regular expression matched against the word list\n"
    "  --forms[=LANG] every WORD stands for the words of its stem (english, spanish)\n"
    "  --show         the arguments are references: 'GE 1:1', 'Gen 1:1-3', 'John 3'\n"
    "  H7225, G26     a Strong's number: the verses whose words carry it (STRONGS/)\n"
    "  --strongs-of   the Strong's numbers the WORD translates, with their verses\n"
    "  --lexicon      the lexicon's entry of each Strong's number given\n"
    "  -t, --text     show each verse's text, read from the book text files\n"
    "  -b, --by-book  show how many verses each book has, as a bar chart\n"
    "  -c, --count    print only the number of verses\n"
    "  --json         one JSON object a line for each verse\n"
    "  -d, --dump     write the whole concordance as text, one word a line\n"
    "  -h, --help     show this text\n"
    "  --version      show the version\n"
    "The verses go to standard output, the count line to standard error.\n"
    "Exit status: 0 something found, 1 nothing found, 2 an error.\n";

namespace {

// The value of an option given as "--name=VALUE" or as the next argument.
bool TakeValue(const std::vector<std::string>& arguments, std::size_t& i, std::string_view name,
               std::string& value, std::string& problem) {
    std::string_view arg = arguments[i];
    if (arg.size() > name.size() && arg[name.size()] == '=') {
        value = std::string(arg.substr(name.size() + 1));
        return true;
    }
    if (i + 1 >= arguments.size()) {
        problem = std::string(name) + " needs a value";
        return false;
    }
    value = arguments[++i];
    return true;
}

bool Named(std::string_view arg, std::string_view name) {
    return arg == name ||
           (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=');
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& arguments, Options& options,
                  std::string& problem) {
    bool only_words = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        std::string value;
        if (only_words || arg.size() < 2 || arg[0] != '-') {
            options.words.push_back(arg);
        } else if (arg == "--") {
            only_words = true;
        } else if (arg == "-t" || arg == "--text") {
            options.text = true;
        } else if (arg == "-b" || arg == "--by-book") {
            options.by_book = true;
        } else if (arg == "-d" || arg == "--dump") {
            options.dump = true;
        } else if (arg == "-c" || arg == "--count") {
            options.count = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--any") {
            options.any = true;
        } else if (arg == "--regex") {
            options.regex = true;
        } else if (arg == "--show") {
            options.show = true;
        } else if (arg == "--strongs-of") {
            options.strongs_of = true;
        } else if (arg == "--lexicon") {
            options.lexicon = true;
        } else if (arg == "--forms") {
            options.forms = true;
        } else if (arg.starts_with("--forms=")) {
            options.forms = true;
            options.language = arg.substr(8);
        } else if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "-C" || Named(arg, "--data")) {
            if (!TakeValue(arguments, i, arg == "-C" ? "-C" : "--data", value, problem))
                return false;
            options.dirs.push_back(value);
        } else if (arg.starts_with("-C")) {
            options.dirs.push_back(arg.substr(2));
        } else if (Named(arg, "--in")) {
            if (!TakeValue(arguments, i, "--in", value, problem)) return false;
            options.ranges.push_back(value);
        } else if (Named(arg, "--not")) {
            if (!TakeValue(arguments, i, "--not", value, problem)) return false;
            options.not_words.push_back(value);
        } else {
            problem = "unknown option " + arg;
            return false;
        }
    }
    if (options.help || options.version) return true;
    const char* conflict = nullptr;
    int forms = (options.text ? 1 : 0) + (options.by_book ? 1 : 0) + (options.count ? 1 : 0);
    if (options.text && options.by_book)
        conflict = "--text and --by-book exclude each other";
    else if (forms > 1)
        conflict = "--count takes neither --text nor --by-book";
    else if (options.json && (options.by_book || options.count))
        conflict = "--json takes neither --by-book nor --count";
    else if (options.dump && (options.text || options.by_book || options.count || options.json ||
                              options.any || options.regex || options.forms || options.show ||
                              !options.ranges.empty() || !options.not_words.empty()))
        conflict = "--dump takes no other option";
    else if (options.dump && !options.words.empty())
        conflict = "--dump takes no words";
    else if (options.regex && options.forms)
        conflict = "--regex and --forms exclude each other";
    else if (options.show &&
             (options.any || options.regex || options.forms || !options.not_words.empty() ||
              options.by_book || !options.ranges.empty()))
        conflict = "--show takes only --text, --json, --count and -C";
    else if ((options.strongs_of || options.lexicon) &&
             (options.show || options.dump || options.strongs_of == options.lexicon ||
              options.text || options.by_book || options.count || options.regex || options.forms ||
              options.any || !options.not_words.empty()))
        conflict = "--strongs-of and --lexicon take only --json, --in and -C";
    else if (options.strongs_of && options.words.size() > 1)
        conflict = "--strongs-of takes one word";
    else if (!options.dump && options.words.empty())
        conflict = options.show ? "no reference given" : "no word given";
    if (conflict != nullptr) {
        problem = conflict;
        return false;
    }
    return true;
}

}  // namespace zd::finder

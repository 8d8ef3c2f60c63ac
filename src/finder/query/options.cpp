/*
 * Turns the command line into an Options value. ParseOptions goes through the arguments once from
 * left to right, setting flags and collecting words and values, and checks each value as it meets
 * it. Only after that pass does Conflict judge the combination, so the order in which options are
 * given does not matter to it. Failures return false with a one-line `problem`, and the options
 * may then be partly filled.
 */
#include "finder/query/options.h"

#include <string_view>

namespace zd::finder {

// Adjacent literals join into one string, so each line carries its own \n. Nothing ties the text
// to ParseOptions: an option, default or limit changed there has to be changed here by hand.
const char* const kUsage =
    "usage: zdfind [--text | --kwic | --by-book] WORD...\n"
    "       zdfind [OPTION...] WORD... [--not WORD]...\n"
    "       zdfind --show REFERENCE...\n"
    "       zdfind --words [PATTERN...] | --list WORD... | --book [FROM-TO | PATTERN...]\n"
    "       zdfind --dump\n"
    "       zdfind H7225 | G26 ...   zdfind --strongs-of WORD   zdfind --lexicon G26\n"
    "Looks words up in the concordance that ZANDORE.DEF in the current directory names.\n"
    "  WORD           a word in any case (a trailing 's is dropped, as the build does);\n"
    "                 several words give the verses that hold all of them;\n"
    "                 * and ? stand for any letters and one letter ('*ness', 'la?b');\n"
    "                 words in one argument are a phrase ('in the beginning')\n"
    "  -C, --data DIR act as if started in DIR; repeat it to ask several translations\n"
    "  --in RANGE     only the verses of RANGE: GEN, GEN-DEU, Matthew-John, OT, NT,\n"
    "                 chapters and verses as --show takes them ('Ps 63', 'Mt 5-7',\n"
    "                 'Gen 1:1-2:3'); repeat it or join ranges with ',' or ';'\n"
    "  --any          the verses that hold any of the words\n"
    "  --not WORD     leave out the verses that hold WORD (repeatable)\n"
    "  --regex        every WORD is a regular expression matched against the word list\n"
    "  --forms[=LANG] every WORD stands for the words of its stem (english, spanish)\n"
    "  --show         the arguments are references: 'GE 1:1', 'Gen 1:1-3', 'John 3'\n"
    "  H7225, G26     a Strong's number: the verses whose words carry it (STRONGS/)\n"
    "  --strongs-of   the Strong's numbers the WORD translates, with their verses\n"
    "  --lexicon      the lexicon's entry of each Strong's number given\n"
    "  -t, --text     show each verse's text, read from the book text files\n"
    "  --kwic[=WIDTH] keyword in context: a line a verse, the hits in one column\n"
    "  --width N      the width of --kwic, --book and --by-book lines (default: the\n"
    "                 terminal's, COLUMNS, or 80)\n"
    "  --color[=WHEN] mark the hits: auto (on a terminal, unless NO_COLOR), always, never;\n"
    "                 ZDFIND_COLORS changes the colours, as GREP_COLORS does grep's\n"
    "  -A N, -B N     also N verses after, before each verse found (-C is the folder)\n"
    "  --context N    N verses before and after; groups are parted by --\n"
    "  -b, --by-book  show how many verses each book has, as a bar chart\n"
    "  -c, --count    print only the number of verses\n"
    "  --json         one JSON object a line for each verse (or word)\n"
    "  --words        every word of the concordance (or those of the PATTERNs) with the\n"
    "                 number of its verses, tab-separated\n"
    "  --list         the words the WORDs, patterns or forms took in, instead of verses\n"
    "  --sort=ORDER   --words and --list in word (the default) or count order\n"
    "  --book         the concordance as a book: each word, its count and its verses in\n"
    "                 keyword-in-context lines; FROM-TO or patterns choose the words\n"
    "  --format=FORM  --book as text (the default) or html (one page, nothing to fetch)\n"
    "  -d, --dump     write the whole concordance as text, one word a line\n"
    "  -h, --help     show this text\n"
    "  --version      show the version\n"
    "The verses go to standard output, the count line to standard error.\n"
    "Exit status: 0 something found, 1 nothing found, 2 an error.\n";

// The match is exact and in lower case. On false `mode` keeps its value, so the caller can report
// the word it was given.
bool ParseColorMode(std::string_view value, ColorMode& mode) {
    if (value == "auto" || value == "tty" || value == "if-tty") {
        mode = ColorMode::kAuto;
    } else if (value == "always" || value == "yes" || value == "force") {
        mode = ColorMode::kAlways;
    } else if (value == "never" || value == "no" || value == "none") {
        mode = ColorMode::kNever;
    } else {
        return false;
    }
    return true;
}

bool ParseWordOrder(std::string_view value, WordOrder& order) {
    if (value == "word") {
        order = WordOrder::kWord;
    } else if (value == "count") {
        order = WordOrder::kCount;
    } else {
        return false;
    }
    return true;
}

namespace {

// The value of an option given as "--name=VALUE" or as the next argument.
bool TakeValue(const std::vector<std::string>& arguments, std::size_t& i, std::string_view name,
               std::string& value, std::string& problem) {
    std::string_view arg = arguments[i];
    // "--in=GEN" has its '=' at the place where the name ends. "--in=" is accepted here with an
    // empty value, which is left to the option's own check.
    if (arg.size() > name.size() && arg[name.size()] == '=') {
        value = std::string(arg.substr(name.size() + 1));
        return true;
    }
    if (i + 1 >= arguments.size()) {
        problem = std::string(name) + " needs a value";
        return false;
    }
    // The next argument is taken whatever it looks like, even with a leading hyphen. Moving `i` on
    // keeps the loop in ParseOptions from reading it a second time as a word or option.
    value = arguments[++i];
    return true;
}

// A count of verses or columns: digits only, at most 100000.
bool ReadCount(std::string_view name, std::string_view value, std::size_t limit, int& out,
               std::string& problem) {
    long n = 0;
    // At most six characters keeps `n` at 999999 or below, within a long of any size, before the
    // limit is tested. Leading zeros count towards the six, and a sign is refused.
    bool ok = !value.empty() && value.size() <= 6;
    for (char c : value) {
        if (c < '0' || c > '9') ok = false;
        if (ok) n = n * 10 + (c - '0');
    }
    if (!ok || n > static_cast<long>(limit)) {
        problem = std::string(name) + " takes a number from 0 to " + std::to_string(limit) +
                  ", not \"" + std::string(value) + "\"";
        return false;
    }
    out = static_cast<int>(n);
    return true;
}

// The '=' test keeps a longer name from passing for a shorter one: "--in" and "--in=GEN" match
// "--in", while "--index" does not.
bool Named(std::string_view arg, std::string_view name) {
    return arg == name ||
           (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=');
}

// The first pair of options that exclude each other, or nullptr.
const char* Conflict(const Options& o) {
    // The order of the tests decides which message is shown when several apply, and later tests
    // rely on earlier ones. The result points to a string literal, so it stays valid and needs no
    // freeing.
    const bool search_forms = o.text || o.by_book || o.count || o.json || o.kwic;
    // Each flag adds 0 or 1, so a sum above 1 means that two modes were asked for.
    const int modes = o.dump + o.show + o.words_list + o.list + o.book;
    if (modes > 1) return "--dump, --show, --words, --list and --book exclude each other";
    if (o.text && o.by_book) return "--text and --by-book exclude each other";
    // --text with --by-book has already been refused, so a sum above 1 here means --count together
    // with one of them.
    if (o.text + o.by_book + o.count > 1) return "--count takes neither --text nor --by-book";
    if (o.json && (o.by_book || o.count)) return "--json takes neither --by-book nor --count";
    if (o.kwic && (o.text || o.by_book || o.count || o.json))
        return "--kwic takes none of --text, --by-book, --count and --json";
    if (o.regex && o.forms) return "--regex and --forms exclude each other";
    if (o.context() && (o.by_book || o.count || o.show))
        return "-A, -B and --context take none of --by-book, --count and --show";
    // The default order gives no hint that --sort was typed, so `sort_given` is tested, not the
    // order itself; `format_given` serves --format in the same way.
    if (o.sort_given && !o.words_list && !o.list) return "--sort goes with --words or --list";
    if (o.format_given && !o.book) return "--format goes with --book";
    if (o.dump && (search_forms || o.any || o.regex || o.forms || !o.ranges.empty() ||
                   !o.not_words.empty() || o.context()))
        return "--dump takes no other option";
    if (o.dump && !o.words.empty()) return "--dump takes no words";
    // The context options are absent from this list because the test above has already refused
    // them with --show.
    if (o.show && (o.any || o.regex || o.forms || !o.not_words.empty() || o.by_book || o.kwic ||
                   !o.ranges.empty()))
        return "--show takes only --text, --json, --count, --color and -C";
    if ((o.words_list || o.list) &&
        (o.text || o.by_book || o.count || o.kwic || o.any || !o.not_words.empty() || o.context()))
        return "--words and --list take only --in, --regex, --forms, --sort, --json and -C";
    if (o.book && (search_forms || o.any || !o.not_words.empty() || o.context()))
        return "--book takes only --in, --regex, --forms, --format, --width and -C";
    // At least one of the two flags is set at this point, so their being equal means that both
    // are.
    if ((o.strongs_of || o.lexicon) &&
        (o.show || o.dump || o.strongs_of == o.lexicon || o.text || o.by_book || o.count ||
         o.regex || o.forms || o.any || !o.not_words.empty() || o.kwic || o.words_list || o.list ||
         o.book || o.context()))
        return "--strongs-of and --lexicon take only --json, --in and -C";
    // No word at all passes this test and is caught by the next one.
    if (o.strongs_of && o.words.size() > 1) return "--strongs-of takes one word";
    // --dump, --words and --book can run without words, over the whole concordance. --list is not
    // among them, as it lists what its words took in.
    if (!o.dump && !o.words_list && !o.book && o.words.empty())
        return o.show ? "no reference given" : "no word given";
    return nullptr;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& arguments, Options& options,
                  std::string& problem) {
    bool only_words = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        std::string value;
        // Once "--" has been seen everything is a word, even a second "--" or "-t". An empty
        // argument and a lone "-" are too short to be options and count as words too.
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
            // 8 is the length of "--forms=". The language is stored as typed and not checked here.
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
            // The folder may be attached, as in "-Ckjv". This branch has to come after the exact
            // "-C", which would otherwise be stored as an empty folder name.
            options.dirs.push_back(arg.substr(2));
        } else if (Named(arg, "--in")) {
            if (!TakeValue(arguments, i, "--in", value, problem)) return false;
            options.ranges.push_back(value);
        } else if (Named(arg, "--not")) {
            if (!TakeValue(arguments, i, "--not", value, problem)) return false;
            options.not_words.push_back(value);
        } else if (arg == "--kwic") {
            // The bare form does not take the next argument as a width, since in "--kwic lamb"
            // that is the word to look up. A width has to be attached with '='.
            options.kwic = true;
        } else if (arg.starts_with("--kwic=") || Named(arg, "--width")) {
            bool kwic = arg.starts_with("--kwic=");
            if (kwic) {
                value = arg.substr(7);
            } else if (!TakeValue(arguments, i, "--width", value, problem)) {
                return false;
            }
            int width = 0;
            // Two checks with two messages: "--kwic=abc" and "--kwic=100001" fail in ReadCount,
            // while "--kwic=19" passes it and fails the minimum of 20.
            if (!ReadCount(kwic ? "--kwic" : "--width", value, 100000, width, problem))
                return false;
            if (width < 20) {
                problem = std::string(kwic ? "--kwic" : "--width") + " needs at least 20 columns";
                return false;
            }
            // --width must not switch off a --kwic given earlier, hence the "or". Both write the
            // same width, so the last one given wins.
            options.kwic = options.kwic || kwic;
            options.width = static_cast<std::size_t>(width);
        } else if (arg == "--color" || arg == "--colour") {
            // A bare --color means auto, also after an earlier --color=always, as the last one
            // given wins.
            options.color = ColorMode::kAuto;
        } else if (arg.starts_with("--color=") || arg.starts_with("--colour=")) {
            // The value is found by its '=' because the two spellings differ in length.
            if (!ParseColorMode(arg.substr(arg.find('=') + 1), options.color)) {
                problem = "--color takes auto, always or never, not \"" +
                          arg.substr(arg.find('=') + 1) + "\"";
                return false;
            }
        } else if (arg.starts_with("-A") || arg.starts_with("-B") || Named(arg, "--context")) {
            std::string name = arg.starts_with("--") ? "--context" : arg.substr(0, 2);
            // "-A3" carries its number right behind the letter. "--context=3" is longer than two
            // characters too, but its second hyphen sends it to TakeValue, which knows the '='.
            if (arg.size() > 2 && arg[1] != '-') {
                value = arg.substr(2);
            } else if (!TakeValue(arguments, i, name, value, problem)) {
                return false;
            }
            int n = 0;
            if (!ReadCount(name, value, 100000, n, problem)) return false;
            // -A sets the verses after, -B those before, and --context both. So "--context 3 -A 1"
            // ends with 3 before and 1 after.
            if (name != "-A") options.before = n;
            if (name != "-B") options.after = n;
            // A side that is still negative becomes 0 once the other side is given, while a count
            // set earlier stays: "-B 1 -A 2" gives 1 before and 2 after.
            if (options.before < 0) options.before = 0;
            if (options.after < 0) options.after = 0;
        } else if (arg == "--words") {
            options.words_list = true;
        } else if (arg == "--list") {
            options.list = true;
        } else if (Named(arg, "--sort")) {
            if (!TakeValue(arguments, i, "--sort", value, problem)) return false;
            if (!ParseWordOrder(value, options.sort)) {
                problem = "--sort takes word or count, not \"" + value + "\"";
                return false;
            }
            options.sort_given = true;
        } else if (arg == "--book") {
            options.book = true;
        } else if (Named(arg, "--format")) {
            if (!TakeValue(arguments, i, "--format", value, problem)) return false;
            if (value != "text" && value != "html") {
                problem = "--format takes text or html, not \"" + value + "\"";
                return false;
            }
            // Only the two names get this far, so anything other than html is text.
            options.format = value == "html" ? BookFormat::kHtml : BookFormat::kText;
            options.format_given = true;
        } else {
            // Short options cannot be run together: "-tc" matches no branch and ends here.
            problem = "unknown option " + arg;
            return false;
        }
    }
    // Help and version skip the conflict test, which would otherwise refuse a plain --help for
    // want of a word. A bad option anywhere on the line has still been reported by then.
    if (options.help || options.version) return true;
    const char* conflict = Conflict(options);
    if (conflict != nullptr) {
        problem = conflict;
        return false;
    }
    return true;
}

}  // namespace zd::finder

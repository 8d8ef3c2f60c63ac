// zdfind's search forms on the King James text, against counts made here another way: the book
// texts are cut into verses at the marker bytes and each verse into words (the letters of a
// token before its first apostrophe, lower case), and every form is answered from those words.
// The text and its concordance come from bench/prepare_kjv.sh (Debian's bible-kjv, zdimport
// with the benchmark's exclusion list, zdbuild 1 66), or from ZD_KJV_DIR, a folder where that
// has been done. Skipped when neither is there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "testkit.h"

namespace zd::finder {
namespace {

// One verse as the test itself reads it from the book file. The book number counts from 1 in the
// order of the default book list, so 40 to 66 is the New Testament.
struct KjvVerse {
    int book;
    std::string label;  // "GE 1:1"
    // Lower case, in the order of the text, at most 16 letters each; repeated words are kept,
    // because phrases are matched by position.
    std::vector<std::string> words;
    std::string text;
};

// The chapter and verse of the label ("GE 1:31": 1 and 31).
std::pair<int, int> PlaceOf(const KjvVerse& v) {
    // The colon is looked for behind the last blank. In "GE 1:31" the blank is at 2 and the colon
    // at 4, which gives "1" and "31".
    std::size_t blank = v.label.rfind(' '), colon = v.label.find(':', blank);
    return {std::stoi(v.label.substr(blank + 1, colon - blank - 1)),
            std::stoi(v.label.substr(colon + 1))};
}

// Blanks, control bytes and this punctuation end a token. The apostrophe is not among them,
// because it only ends the recorded part of a word, which Words handles itself. The parameter is
// unsigned so that bytes above 127 are not taken for values below 32.
bool EndsToken(unsigned char c) {
    return c <= 32 ||
           std::string_view("!,.:;?)-").find(static_cast<char>(c)) != std::string_view::npos;
}

std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::string run;
    // True while letters still belong to the word. An apostrophe clears it, and the rest of the
    // token is then skipped: "David's" gives "david", and the s does not become a word of its own.
    bool in_run = true;
    auto end = [&] {
        // Cut to 16 letters as the concordance cuts its words. A token without letters, such as a
        // number or a second punctuation mark in a row, leaves the run empty and adds nothing.
        if (!run.empty()) words.push_back(run.substr(0, 16));
        run.clear();
        in_run = true;
    };
    // Other characters, such as digits or an opening bracket, neither end the token nor enter the
    // word, so "(Selah)" still gives "selah".
    for (unsigned char c : text) {
        if (EndsToken(c))
            end();
        else if (c == '\'')
            in_run = false;
        else if (in_run && std::isalpha(c))
            run.push_back(static_cast<char>(std::tolower(c)));
    }
    // The last token may reach the end of the text with no character behind it to close it.
    end();
    return words;
}

// Cuts each book at its marker bytes and returns the verses in book order, then in file order. The
// expected output is built in this same order, so it must match the one zdfind prints in.
std::vector<KjvVerse> ReadVerses(const std::string& dir) {
    std::vector<KjvVerse> verses;
    for (int k = 1; k <= settings::kDefaultBookCount; ++k) {
        std::string text = testkit::ReadFile(dir + "/" + std::string(books::DefaultBookFile(k)));
        std::size_t marker = text.find('\x1f');
        while (marker != std::string::npos) {
            // The label starts 5 bytes on, past the marker and the four characters behind it. Each
            // search starts where the last one ended, so a colon inside a verse's text is never
            // taken for the one in its label.
            std::size_t colon = text.find(':', marker + 5);
            std::size_t blank = text.find(' ', colon);
            std::size_t next = text.find('\x1f', blank);
            KjvVerse v;
            // Turning the numbers into integers and back drops any leading zeros, so the label has
            // the form zdfind prints.
            v.book = k;
            v.label = std::string(books::DefaultBookAbbrev(k)) + " " +
                      std::to_string(std::stoi(text.substr(marker + 5, colon - marker - 5))) + ":" +
                      std::to_string(std::stoi(text.substr(colon + 1, blank - colon - 1)));
            // The last verse of a book has no marker after it and runs to the end of the file.
            v.text = text.substr(blank + 1,
                                 (next == std::string::npos ? text.size() : next) - blank - 1);
            v.words = Words(v.text);
            verses.push_back(std::move(v));
            marker = next;
        }
    }
    return verses;
}

// Compares whole words, so "lamb" does not find "lambs". The word must be given in lower case, the
// form Words produces.
bool Has(const KjvVerse& v, std::string_view word) {
    for (const std::string& w : v.words) {
        if (w == word) return true;
    }
    return false;
}

// The words must stand next to each other in this order. Punctuation between them does not matter,
// since Words has already dropped it.
bool HasPhrase(const KjvVerse& v, const std::vector<std::string>& phrase) {
    // Written as a sum so that a phrase longer than the verse ends the loop at once; subtracting
    // the unsigned sizes would wrap around to a huge limit.
    for (std::size_t i = 0; i + phrase.size() <= v.words.size(); ++i) {
        if (std::equal(phrase.begin(), phrase.end(), v.words.begin() + static_cast<long>(i)))
            return true;
    }
    return false;
}

bool HasWordWhere(const KjvVerse& v, const std::function<bool(const std::string&)>& test) {
    for (const std::string& w : v.words) {
        if (test(w)) return true;
    }
    return false;
}

// For every form, the verses that pass a predicate over the test's own words are listed and
// compared with what zdfind prints for the same request. The two sides share the book files but
// not the code that searches them.
TEST(FindKjv, EveryFormAgreesWithAnIndependentCount) {
    testkit::TempDir temp;
    std::string dir;
    if (const char* given = std::getenv("ZD_KJV_DIR"); given != nullptr && *given != '\0') {
        dir = given;
    } else {
        if (!testkit::Exists("/usr/bin/bible")) GTEST_SKIP() << "bible-kjv is not installed";
        dir = temp / "kjv";
        auto prepared =
            testkit::Run("/bin/bash", {ZD_SOURCE_DIR "/bench/prepare_kjv.sh", ZD_BIN_DIR, dir},
                         temp.path(), {.timeout_seconds = 300});
        ASSERT_EQ(prepared.exit_code, 0) << prepared.err;
    }
    // A folder named in ZD_KJV_DIR may lack either the book texts or the built concordance, and
    // both are needed. This is a skip, while a failed preparation above is a failure.
    if (!testkit::Exists(dir + "/ZANDORE.KJV") || !testkit::Exists(dir + "/GEN.TXT"))
        GTEST_SKIP() << "no imported and built KJV in " << dir;
    std::vector<KjvVerse> verses = ReadVerses(dir);
    // Checks the test's own cutting of the text first: if verses were lost here, every comparison
    // below would fail for the wrong reason.
    ASSERT_EQ(verses.size(), 31102u);

    // An exact list and not a stem, so the test decides by itself which words count as forms:
    // "beloved", for one, does not.
    const std::set<std::string> love_forms = {"love",   "loved",  "loves",  "loving",
                                              "lovely", "loveth", "lovest", "lovedst"};
    struct Case {
        std::vector<std::string> args;
        // Decides from the verse alone whether it belongs in the answer; it restates the request
        // in args by hand.
        std::function<bool(const KjvVerse&)> holds;
        // Left at -1 where no such count is given, and then it is not checked. It guards against
        // an error made alike by the predicate and by zdfind.
        long long known = -1;  // a count known from elsewhere, where there is one
    } cases[] = {
        // "beginnings" (Num 10:10, 28:11) is another word.
        {{"in the beginning"},
         [](const KjvVerse& v) {
             return HasPhrase(v, {"in", "the", "beginning"});
         },
         17},
        {{"lamb", "--in", "NT"}, [](const KjvVerse& v) { return v.book >= 40 && Has(v, "lamb"); }},
        {{"lamb", "--in", "Mt-Rev"},
         [](const KjvVerse& v) { return v.book >= 40 && Has(v, "lamb"); }},
        {{"--any", "lamb", "sheep"},
         [](const KjvVerse& v) { return Has(v, "lamb") || Has(v, "sheep"); }},
        {{"love", "--not", "god"},
         [](const KjvVerse& v) { return Has(v, "love") && !Has(v, "god"); }},
        {{"--forms", "love"},
         [&](const KjvVerse& v) {
             return HasWordWhere(v, [&](const std::string& w) { return love_forms.count(w) > 0; });
         }},
        {{"*ness"},
         [](const KjvVerse& v) {
             return HasWordWhere(v, [](const std::string& w) { return w.ends_with("ness"); });
         }},
        {{"la?b"},
         [](const KjvVerse& v) {
             return HasWordWhere(v, [](const std::string& w) {
                 // The question mark stands for exactly one letter, hence the fixed length of 4:
                 // "lamb" fits, "lambs" does not.
                 return w.size() == 4 && w.starts_with("la") && w[3] == 'b';
             });
         }},
        {{"--regex", "^lo.e$"},
         [](const KjvVerse& v) {
             return HasWordWhere(v, [](const std::string& w) {
                 // The anchors tie the pattern to the whole word, so "love" and "lose" fit, while
                 // "loved" and "glove" do not.
                 return w.size() == 4 && w.starts_with("lo") && w[3] == 'e';
             });
         }},
        // Excluded: no entry, read from the texts; zdtally counts 24,091.
        {{"the"}, [](const KjvVerse& v) { return Has(v, "the"); }, 24091},
        {{"the lamb", "--in", "REV"},
         [](const KjvVerse& v) {
             return v.book == 66 && HasPhrase(v, {"the", "lamb"});
         }},
        // Chapters and verses in --in, the excluded word's (read from the texts) among them.
        {{"lamb", "--in", "Rev 5-7"},
         [](const KjvVerse& v) {
             auto [chapter, verse] = PlaceOf(v);
             return v.book == 66 && chapter >= 5 && chapter <= 7 && Has(v, "lamb");
         }},
        {{"the", "--in", "Ps 119; Mt 5:3-12"},
         [](const KjvVerse& v) {
             auto [chapter, verse] = PlaceOf(v);
             // A semicolon parts two places in different books: all of chapter 119 in one, and
             // verses 3 to 12 of a single chapter in the other.
             return ((v.book == 19 && chapter == 119) ||
                     (v.book == 40 && chapter == 5 && verse >= 3 && verse <= 12)) &&
                    Has(v, "the");
         }},
        {{"the lamb", "--in", "Rev 5:6-7:17, 14:1"},
         [](const KjvVerse& v) {
             auto [chapter, verse] = PlaceOf(v);
             // The range runs across chapters, so chapter 5 counts from verse 6, chapter 6 in
             // full, and chapter 7 in full because 17 is its last verse. The "14:1" behind the
             // comma names no book and stays in Revelation.
             return v.book == 66 &&
                    ((chapter == 5 && verse >= 6) || chapter == 6 || chapter == 7 ||
                     (chapter == 14 && verse == 1)) &&
                    HasPhrase(v, {"the", "lamb"});
         }},
        {{"lord", "god", "israel"},
         [](const KjvVerse& v) { return Has(v, "lord") && Has(v, "god") && Has(v, "israel"); }},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const std::string& a : c.args) what += a + " ";
        std::string want;
        long long count = 0;
        for (const KjvVerse& v : verses) {
            if (!c.holds(v)) continue;
            want += v.label + "\n";
            ++count;
        }
        auto run = testkit::Run(testkit::ProgramPath("zdfind"), c.args, dir);
        // As with grep, finding nothing is exit code 1 and not an error, so the expected code
        // follows from the count.
        EXPECT_EQ(run.exit_code, count > 0 ? 0 : 1) << what;
        // The whole output is compared, so a missing, doubled or misplaced verse fails the case
        // even when the count is right.
        EXPECT_EQ(run.out, want) << what;
        if (c.known >= 0) {
            EXPECT_EQ(count, c.known) << what;
        }
        std::cout << "  zdfind " << what << ": " << count << " verses\n";
    }

    // --show gives the verses it names, in the order named, with their texts.
    auto shown =
        testkit::Run(testkit::ProgramPath("zdfind"), {"--show", "Ps 117", "John 3:16"}, dir);
    EXPECT_EQ(shown.exit_code, 0);
    std::string want;
    // The loop goes in book order, which is also the order of the request, as Psalms comes before
    // John.
    for (const KjvVerse& v : verses) {
        if (v.label.starts_with("PS 117:") || v.label == "JN 3:16") want += v.label + "\n";
    }
    std::string labels;
    for (std::size_t at = 0; at < shown.out.size();) {
        std::size_t end = shown.out.find('\n', at);
        std::string line = shown.out.substr(at, end - at);
        // The label ends at the second blank, since the first one stands between book and chapter:
        // "JN 3:16 For God" gives "JN 3:16".
        std::size_t second = line.find(' ', line.find(' ') + 1);
        labels += line.substr(0, second) + "\n";
        at = end + 1;
    }
    EXPECT_EQ(labels, want);
    EXPECT_NE(shown.out.find("JN 3:16 For God so loved the world"), std::string::npos) << shown.out;
}

}  // namespace
}  // namespace zd::finder

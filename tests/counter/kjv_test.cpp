// zdtally on the imported King James text, against a count made here another way: the text is
// cut into verses at the marker bytes, and a verse holds the word when one of its tokens starts
// with it. The text is imported here from Debian's bible-kjv (skipped when it is not installed),
// or taken from ZD_KJV_DIR, a folder where zdimport has put it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "counter/counter.h"
#include "platform/console.h"
#include "platform/process.h"
#include "scanner/scanner.h"
#include "settings/settings.h"
#include "testkit.h"

namespace zd::counter {

namespace console = platform::console;
using platform::EndOn;

namespace {

constexpr const char* kBible = "/usr/bin/bible";

std::vector<std::string> BookNames(const std::string& dir) {
    std::vector<std::string> names;
    std::string list = testkit::ReadFile(dir + "/ConBooks.txt");
    if (list.empty()) {
        for (int k = 1; k <= settings::kDefaultBookCount; ++k)
            names.emplace_back(books::DefaultBookFile(k));
        return names;
    }
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find_first_of("\r\n", start);
        if (end == std::string::npos) end = list.size();
        std::string line = list.substr(start, end - start);
        names.push_back(line.substr(0, line.find(',')));
        start = list.find_first_not_of("\r\n", end);
        if (start == std::string::npos) break;
    }
    return names;
}

bool EndsToken(unsigned char c) {
    return c <= 32 ||
           std::string_view("!,.:;?)-").find(static_cast<char>(c)) != std::string_view::npos;
}

// The letters of a token before its first apostrophe, lower case; other bytes are left out.
bool VerseHolds(std::string_view verse, const std::string& word) {
    std::string run;
    bool in_run = true;
    auto token_end = [&] {
        bool hit = run.substr(0, 16) == word;
        run.clear();
        in_run = true;
        return hit;
    };
    for (unsigned char c : verse) {
        if (EndsToken(c)) {
            if (token_end()) return true;
        } else if (c == '\'') {
            in_run = false;
        } else if (in_run && std::isalpha(c)) {
            run.push_back(static_cast<char>(std::tolower(c)));
        }
    }
    return token_end();
}

long long ReferenceCount(const std::vector<std::string>& texts, const std::string& word) {
    long long count = 0;
    for (const std::string& text : texts) {
        std::size_t start = 0;
        for (;;) {
            std::size_t marker = text.find('\x1f', start);
            std::string_view verse(text.data() + start,
                                   (marker == std::string::npos ? text.size() : marker) - start);
            if (VerseHolds(verse, word)) ++count;
            if (marker == std::string::npos) break;
            // Past the marker, its four bytes and "chapter:verse ".
            std::size_t blank = text.find(' ', marker + 5);
            start = blank == std::string::npos ? text.size() : blank + 1;
        }
    }
    return count;
}

// The imported KJV: ZD_KJV_DIR, or imported into `temp` from bible-kjv. Empty, with the reason
// in `skip`, when there is none.
std::string KjvDir(testkit::TempDir& temp, std::string& skip) {
    if (const char* given = std::getenv("ZD_KJV_DIR"); given != nullptr && *given != '\0') {
        std::string dir = given;
        if (!testkit::Exists(dir + "/ZANDORE.DEF") || !testkit::Exists(dir + "/GEN.TXT")) {
            skip = "no imported KJV in ZD_KJV_DIR=" + dir;
            return {};
        }
        return dir;
    }
    if (!testkit::Exists(kBible)) {
        skip = "bible-kjv is not installed";
        return {};
    }
    testkit::RunResult exported = testkit::Run(kBible, {"-f", "Gen1:1-Rev22:21"}, temp.path());
    EXPECT_EQ(exported.exit_code, 0);
    testkit::WriteFile(temp / "kjv.txt", exported.out);
    testkit::MakeDir(temp / "kjv");
    testkit::RunResult imported =
        testkit::Run(testkit::ProgramPath("zdimport"), {"kjv.txt", "kjv"}, temp.path());
    EXPECT_EQ(imported.exit_code, 0) << imported.out;
    return temp / "kjv";
}

TEST(TallyKjv, CountsMatchAnIndependentCount) {
    testkit::TempDir temp;
    std::string skip;
    std::string dir = KjvDir(temp, skip);
    if (dir.empty()) GTEST_SKIP() << skip;
    std::vector<std::string> texts;
    for (const std::string& name : BookNames(dir))
        texts.push_back(testkit::ReadFile(dir + "/" + name));
    for (std::string word : {"lord", "god", "david", "jesus", "selah", "o", "amen", "and"}) {
        testkit::RunResult run = testkit::Run(testkit::ProgramPath("zdtally"), {word}, dir);
        ASSERT_EQ(run.exit_code, 0) << word << "\n" << run.out;
        long long want = ReferenceCount(texts, word);
        EXPECT_EQ(run.Row(18), "Word " + word + " found " + std::to_string(want) + " times.");
        std::cout << "  " << word << ": " << want << " verses\n";
    }
}

// CountWord with the pass-over of verses turned off: every word of every verse is handed to it.
class FullScanCount : public CountWord {
  public:
    using CountWord::CountWord;
    std::string_view OnlyWord() const override { return {}; }
};

// zdtally passes over the verses that cannot hold its word; over a hundred words of the KJV it
// counts what the scan of every word counts.
TEST(TallyKjv, PassingOverVersesCountsAsTheFullScan) {
    testkit::TempDir temp;
    std::string skip;
    std::string dir = KjvDir(temp, skip);
    if (dir.empty()) GTEST_SKIP() << skip;
    std::vector<std::string> names = BookNames(dir);
    std::set<std::string> vocabulary;
    for (const std::string& name : names) {
        std::string text = testkit::ReadFile(dir + "/" + name), token;
        for (char c : text + " ") {
            if (std::isalpha(static_cast<unsigned char>(c)) || c == '\'') {
                token.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
            } else if (!token.empty()) {
                vocabulary.insert(token);
                token.clear();
            }
        }
    }
    std::vector<std::string> words;
    std::size_t k = 0;
    for (const std::string& word : vocabulary) {
        if (k++ % 131 == 0) words.push_back(word);
    }
    for (const char* word : {"lord", "god", "the", "o", "lord's", "selah"})
        words.emplace_back(word);
    for (const std::string& word : words) {
        console::ClearScreen();
        scanner::VerseState verse;
        CountWord fast(MakeSearchWord(word));
        FullScanCount full(MakeSearchWord(word));
        for (std::size_t b = 0; b < names.size(); ++b) {
            EndOn(scanner::ScanBook(static_cast<int>(b + 1), dir + "/" + names[b], fast, verse));
            EndOn(scanner::ScanBook(static_cast<int>(b + 1), dir + "/" + names[b], full, verse));
        }
        EXPECT_EQ(fast.MatchCount(), full.MatchCount()) << word;
    }
    std::cout << "  " << words.size() << " words compared\n";
}

}  // namespace
}  // namespace zd::counter

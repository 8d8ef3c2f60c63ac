// zdfind's queries folded as the texts were: every kind of argument, and those refused.
#include <gtest/gtest.h>

#include <string>

#include "finder/query/fold.h"

namespace {

using zd::finder::FoldQueries;
using zd::finder::Options;

TEST(QueryFold, EveryArgumentIsFolded) {
    zd::folding::Folder folder;
    Options options;
    // Covers accents, an opening quote, an apostrophe between letters, Greek, and a phrase already
    // in ASCII, which must come through unchanged.
    options.words = {"corazón", "‘Behold", "Lord’s", "λόγος", "in the beginning"};
    options.not_words = {"señor"};
    options.ranges = {"Génesis-Éxodo"};
    std::string problem;
    // The folded text replaces the arguments inside options, so the checks below read the same
    // object.
    ASSERT_TRUE(FoldQueries(options, folder, problem)) << problem;
    EXPECT_EQ(options.words, (std::vector<std::string>{"corazon", "`Behold", "Lord's", "logos",
                                                       "in the beginning"}));
    EXPECT_EQ(options.not_words, std::vector<std::string>{"senor"});
    EXPECT_EQ(options.ranges, std::vector<std::string>{"Genesis-Exodo"});

    Options show;
    // With show set, the digits and colon of the reference must survive the folding.
    show.show = true;
    show.words = {"Génesis 1:1"};
    ASSERT_TRUE(FoldQueries(show, folder, problem)) << problem;
    EXPECT_EQ(show.words, std::vector<std::string>{"Genesis 1:1"});
}

TEST(QueryFold, RefusesWhatCannotBeLookedUp) {
    struct Case {
        std::string word, problem;
    };
    // The symbol folds without error, but only to a blank, so no letter is left. The other two
    // carry the folder's own message after the quoted word, with offsets counted from 0: "coraz"
    // fills bytes 0 to 4, so the bad byte is 5.
    const Case cases[] = {
        {"☧",
         "\"☧\" folds to no letter to look up (the concordance holds its words in ASCII "
         "letters)"},
        {"coraz\xF3n", "\"coraz\xF3n\": byte 5 is not UTF-8"},
        {"a\u0378", "\"a\u0378\": U+0378 (byte 1) is not a character of Unicode 15.0"},
    };
    zd::folding::Folder folder;
    for (const Case& c : cases) {
        Options options;
        options.words = {c.word};
        std::string problem;
        EXPECT_FALSE(FoldQueries(options, folder, problem)) << c.word;
        EXPECT_EQ(problem, c.problem);
    }
}

}  // namespace

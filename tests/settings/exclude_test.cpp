#include "settings/exclude.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/process.h"
#include "settings/settings.h"
#include "settings_fixture.h"

namespace zd::settings {

using platform::EndOn;
using platform::Status;

namespace {

class ExcludeTest : public SettingsFixture {
  protected:
    // The list of this test, loaded from the file the settings name.
    Status LoadExcludeList() { return settings::LoadExcludeList(Settings.ExcludeName, excluded_); }
    int ExcludeCount() const { return excluded_.Count(); }
    bool IsExcluded(std::string_view word) const { return excluded_.IsExcluded(word); }
    ExcludeList excluded_;

    // Writes the exclusion file at its default place and loads it.
    void Load(const std::string& bytes) {
        WriteData("CONWORD.XCL", bytes);
        ReadDefaults();
        EndOn(LoadExcludeList());
    }
};

TEST_F(ExcludeTest, MissingFileExcludesNothing) {
    Load("the\r\n");
    ASSERT_EQ(ExcludeCount(), 1);
    ASSERT_EQ(::unlink((dir_ / "c/bible/CONWORD.XCL").c_str()), 0);
    EndOn(LoadExcludeList());  // a reload starts empty
    EXPECT_EQ(ExcludeCount(), 0);
    EXPECT_FALSE(IsExcluded("the"));
    EXPECT_FALSE(IsExcluded(""));
}

TEST_F(ExcludeTest, EntriesAreLowerCasedAndCompareExactly) {
    Load("The\r\nAND \r\nO'Clock\r\nabc1\r\nx-y\r\n");
    EXPECT_EQ(ExcludeCount(), 5);
    EXPECT_TRUE(IsExcluded("the"));
    EXPECT_FALSE(IsExcluded("The"));  // case counts in the comparison
    EXPECT_FALSE(IsExcluded("and"));  // the trailing space is part of the entry
    EXPECT_TRUE(IsExcluded("and "));
    EXPECT_TRUE(IsExcluded("o'clock"));
    EXPECT_TRUE(IsExcluded("abc1"));  // kept as written, though no scanned word looks like it
    EXPECT_TRUE(IsExcluded("x-y"));
    EXPECT_FALSE(IsExcluded("th"));  // a prefix is not equal
    EXPECT_FALSE(IsExcluded("thee"));
    EXPECT_FALSE(IsExcluded(""));
}

TEST_F(ExcludeTest, LongLineGivesItsFirst16Characters) {
    Load("abcdefghijklmnopqrst\r\nnext\r\n");
    ASSERT_EQ(ExcludeCount(), 2);
    EXPECT_TRUE(IsExcluded("abcdefghijklmnop"));
    EXPECT_FALSE(IsExcluded("abcdefghijklmnopqrst"));  // longer than 16: never excluded
    EXPECT_TRUE(IsExcluded("next"));
}

TEST_F(ExcludeTest, EmptyLineGivesAnEmptyEntry) {
    Load("a\r\n\r\nb\r\n");
    EXPECT_EQ(ExcludeCount(), 3);
    EXPECT_TRUE(IsExcluded(""));
    EXPECT_TRUE(IsExcluded("b"));
}

TEST_F(ExcludeTest, LineEndsAndCtrlZ) {
    Load(
        "one\ntwo\rthree\r\n\x1a"
        "four\r\n");
    EXPECT_EQ(ExcludeCount(), 3);  // no line after the Ctrl-Z, no extra line after the last end
    EXPECT_TRUE(IsExcluded("three"));
    EXPECT_FALSE(IsExcluded("four"));
}

TEST_F(ExcludeTest, DuplicatesAreHarmless) {
    Load("lord\r\nlord\r\n");
    EXPECT_EQ(ExcludeCount(), 2);
    EXPECT_TRUE(IsExcluded("lord"));
}

TEST_F(ExcludeTest, PathComesFromTheExcludeKey) {
    testkit::MakeDir(dir_ / "d");
    testkit::WriteFile(dir_ / "d/words.xcl", "god\r\n");
    ::setenv("ZANDORE_DRIVE_D", (dir_ / "d").c_str(), 1);
    WriteDefaults("DIR=D:\\\r\nEXCLUDE=Words.Xcl\r\n");
    ReadDefaults();
    EndOn(LoadExcludeList());
    ::unsetenv("ZANDORE_DRIVE_D");
    EXPECT_EQ(ExcludeCount(), 1);
    EXPECT_TRUE(IsExcluded("god"));
}

std::string Words(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        text += 'w';
        text += std::to_string(i);
        text += "\r\n";
    }
    return text;
}

TEST_F(ExcludeTest, HundredLinesLoad) {
    Load(Words(100));
    EXPECT_EQ(ExcludeCount(), 100);
    EXPECT_TRUE(IsExcluded("w0"));
    EXPECT_TRUE(IsExcluded("w99"));
}

TEST_F(ExcludeTest, HundredAndOneLinesStop) {
    WriteData("CONWORD.XCL", Words(101));
    ReadDefaults();
    EXPECT_EQ(StopMessage([this] { EndOn(LoadExcludeList()); }), "Only 100 words can be excluded.");
}

// The table lookup against a plain compare with every entry, for the entries themselves, their
// prefixes and one-letter changes, over a full list of 100 words: every length up to 17 letters
// (the 17th cut off) and one entry with a zero byte. IsExcludedField is asked with the word in a
// zero-filled 16-byte field.
TEST_F(ExcludeTest, LookupsAgreeWithComparingEveryEntry) {
    std::vector<std::string> entries;
    std::string file;
    for (int i = 0; i < 99; ++i) {
        std::string word;
        for (int n = 0; n <= i % 17; ++n) word += static_cast<char>('a' + (i * 7 + n * 3) % 26);
        entries.push_back(word.substr(0, booktext::kMaxWordLength));  // as the list keeps it
        file += word + "\r\n";
    }
    entries.push_back(std::string("ab\0", 3));
    file += std::string("ab\0\r\n", 5);
    Load(file);
    ASSERT_EQ(ExcludeCount(), 100);
    std::vector<std::string> asked = {"", "ab", std::string("ab\0", 3)};
    for (const std::string& entry : entries) {
        for (std::size_t n = 0; n <= entry.size(); ++n) asked.push_back(entry.substr(0, n));
        for (std::size_t i = 0; i < entry.size(); ++i) {
            std::string changed = entry;
            changed[i] = changed[i] == 'z' ? 'a' : static_cast<char>(changed[i] + 1);
            asked.push_back(changed);
        }
        asked.push_back(entry + "s");
    }
    for (const std::string& word : asked) {
        bool expected = std::find(entries.begin(), entries.end(), word) != entries.end();
        EXPECT_EQ(IsExcluded(word), expected) << word;
        if (word.size() > booktext::kMaxWordLength || word.find('\0') != std::string::npos)
            continue;
        char field[booktext::kMaxWordLength] = {};
        std::copy(word.begin(), word.end(), field);
        EXPECT_EQ(excluded_.IsExcludedField(std::string_view(field, word.size())), expected)
            << word;
    }
}

}  // namespace
}  // namespace zd::settings

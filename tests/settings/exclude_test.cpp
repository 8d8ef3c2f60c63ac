#include "settings/exclude.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/process.h"
#include "settings/settings.h"
#include "settings_fixture.h"

namespace zd {
namespace {

class ExcludeTest : public SettingsFixture {
  protected:
    // The list of this test, loaded from the file the settings name.
    Status LoadExcludeList() { return zd::LoadExcludeList(Settings.ExcludeName, excluded_); }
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

}  // namespace
}  // namespace zd

// The whole King James text of Debian's bible-kjv package through zdimport, and the scanner over
// the result. Skipped when the package is not installed (the tests must not need it).
#include <gtest/gtest.h>

#include <string>

#include "settings/settings.h"
#include "testkit.h"

namespace {

using namespace zd::testkit;

constexpr const char* kBible = "/usr/bin/bible";

TEST(KjvImport, AllVersesReachTheBookFilesAndTheScannerTakesThem) {
    if (!Exists(kBible)) GTEST_SKIP() << "bible-kjv is not installed";
    TempDir dir;
    MakeDir(dir / "kjv");
    RunResult exported = zd::testkit::Run(kBible, {"-f", "Gen1:1-Rev22:21"}, dir.path());
    ASSERT_EQ(exported.exit_code, 0);
    WriteFile(dir / "kjv.txt", exported.out);
    WriteFile(dir / "words.txt", "the\nand\nof\n");

    RunResult r = zd::testkit::Run(ProgramPath("zdimport"),
                                   {"--exclude=words.txt", "kjv.txt", "kjv"}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.Row(3), "kjv.txt: 31102 verses, verse per line (bible -f)");

    std::int64_t markers = 0;
    for (int k = 1; k <= zd::settings::kDefaultBookCount; ++k) {
        std::string name(zd::books::DefaultBookFile(k));
        std::string text = ReadFile(dir / ("kjv/" + name));
        ASSERT_FALSE(text.empty()) << name;
        for (std::size_t i = 0; i < text.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            if (c == 31) {
                ++markers;
                // A marker starts every line and only there.
                ASSERT_TRUE(i == 0 || text[i - 1] == '\n') << name << " at " << i;
                continue;
            }
            ASSERT_TRUE(c == '\r' || c == '\n' || (c >= 32 && c <= 126))
                << name << ": byte " << int(c) << " at " << i;
        }
    }
    EXPECT_EQ(markers, 31102);

    // The scanner over every book, through zdtally: a bad byte would stop it with "Garbage".
    std::string tally = ProgramPath("zdtally");
    if (!Exists(tally)) GTEST_SKIP() << "zdtally is not built";
    RunResult t = zd::testkit::Run(tally, {"zzzzqqq", "1", "66"}, dir / "kjv");
    EXPECT_EQ(t.exit_code, 0) << t.out;
    EXPECT_FALSE(Exists(dir / "kjv/Garbage")) << ReadFile(dir / "kjv/Garbage");
}

}  // namespace

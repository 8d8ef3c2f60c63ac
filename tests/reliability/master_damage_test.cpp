// One diagnosis per damage: the same damaged master, merged into or verified by zdbuild and read
// by zdfind, is named at the same offset with the same words by both.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "book_text.h"
#include "drive_c.h"
#include "testkit.h"

namespace zd::reliability {
namespace {

using testkit::ReadFile;
using testkit::RunResult;
using testkit::WriteFile;

// Drive C: with the data folder C:\BIBLE\ holding one book, and a work folder.
class MasterDamage : public testkit::DriveCTest {
  protected:
    void SetUp() override {
        WriteFile(Data("GEN.TXT"), testkit::Verse(1, 1, "In the beginning God created"));
    }
    RunResult Program(const std::string& name, const std::vector<std::string>& args,
                      const std::string& cwd, testkit::RunOptions options = {}) const {
        options.timeout_seconds = 20;
        return DriveCTest::Program(name, args, options, cwd);
    }
    // The screen from row `from` on, rows joined by line ends, trailing empty rows cut.
    static std::string ScreenFrom(const RunResult& run, int from) {
        std::string text;
        for (int r = from; r <= 25; ++r) text += run.Row(r) + "\n";
        while (text.ends_with("\n\n")) text.pop_back();
        return text;
    }
};

std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

TEST_F(MasterDamage, ZdbuildAndZdfindNameEachDamageAlike) {
    const std::string ab = Bytes({255, 'a', 'b', 254, 1, 1, 1});
    struct Case {
        const char* what;
        std::string master;
        int offset;
        std::string reason;
    } cases[] = {
        {"cut inside a reference", ab + Bytes({255, 'z', 'z', 254, 1, 1}), 13,
         "the file ends inside a reference of \"zz\""},
        {"an entry marker inside a reference", ab + Bytes({255, 'z', 'z', 254, 1, 1, 255}), 13,
         "an entry marker comes inside a reference of \"zz\""},
        {"byte 0 inside a reference", ab + Bytes({255, 'z', 'z', 254, 1, 0}), 12,
         "byte 0 comes inside a reference of \"zz\""},
        {"cut inside a word", ab + Bytes({255, 'z', 'z'}), 10,
         "the file ends inside the word that begins at offset 8"},
        {"cut behind an entry marker", ab + Bytes({255}), 8,
         "the file ends after an entry marker, before any word"},
        {"254 among the references", Bytes({255, 'a', 254, 1, 1, 1, 254, 1, 1, 1}), 6,
         "byte 254 inside the references of \"a\""},
        {"byte 0 in a word", ab + Bytes({255, 'z', 0, 'z', 254, 1, 1, 1}), 9,
         "byte 0 inside a word"},
        {"254 of a word lost", ab + Bytes({255, 'z', 'z', 255, 'z', 254, 1, 1, 1}), 10,
         "an entry marker inside the word that begins at offset 8 (its 254 is missing)"},
        {"an entry without a word", ab + Bytes({255, 254, 1, 1, 1}), 8, "an entry without a word"},
        {"an entry without references", ab + Bytes({255, 'z', 254, 255, 'z', 'z', 254, 1, 1, 1}),
         10, "the entry of \"z\" has no references"},
        {"words out of order", Bytes({255, 'b', 254, 1, 1, 1, 255, 'a', 254, 1, 1, 1}), 7,
         "\"a\" does not sort after \"b\" before it"},
        {"a word twice", ab + ab, 8, "\"ab\" does not sort after \"ab\" before it"},
        {"references out of order", Bytes({255, 'a', 254, 1, 2, 1, 1, 1, 9}), 6,
         "reference 1 1:9 of \"a\" does not sort after 1 2:1 before it"},
        {"a verse twice", Bytes({255, 'a', 254, 1, 2, 1, 1, 2, 1}), 6,
         "reference 1 2:1 of \"a\" does not sort after 1 2:1 before it"},
        {"byte 0 where a word begins", ab + Bytes({255, 0}), 8, "byte 0 where a word begins"},
        {"data going on behind its 0", ab + Bytes({0, 255, 'z', 254, 1, 1, 1}), 7,
         "byte 0 ends the data here, but the file goes on"},
    };
    for (const Case& c : cases) {
        WriteFile(Data("ZANDORE.KJV"), c.master);
        RunResult build = Program("zdbuild", {"1", "1"}, "work");
        EXPECT_EQ(build.exit_code, 1) << c.what << build.out << build.err;
        EXPECT_NE(ScreenFrom(build, 6).find("C:\\BIBLE\\ZANDORE.KJV is damaged at offset " +
                                            std::to_string(c.offset) + ":\n" + c.reason +
                                            ".\nNothing was merged; the concordance is unchanged."),
                  std::string::npos)
            << c.what << "\n"
            << ScreenFrom(build, 6);
        EXPECT_EQ(ReadFile(Data("ZANDORE.KJV")), c.master) << c.what;

        RunResult find = Program("zdfind", {"--dump"}, "c/BIBLE");
        EXPECT_EQ(find.exit_code, 2) << c.what;
        EXPECT_NE(find.err.find("ZANDORE.KJV: damaged at offset " + std::to_string(c.offset) +
                                ": " + c.reason + "\n"),
                  std::string::npos)
            << c.what << "\n"
            << find.err;

        // A book without words leaves the master to the verification, which reads it with the
        // same checking reader: a word out of order is its sort error, any other damage named
        // as above.
        WriteFile(Data("GEN.TXT"), testkit::Verse(1, 1));
        RunResult verified = Program("zdbuild", {"1", "1"}, "work");
        WriteFile(Data("GEN.TXT"), testkit::Verse(1, 1, "In the beginning God created"));
        EXPECT_EQ(verified.exit_code, 1) << c.what << verified.out << verified.err;
        const bool word_order = c.reason.starts_with("\"");
        EXPECT_NE(ScreenFrom(verified, 6)
                      .find(word_order ? std::string(" sort error")
                                       : "C:\\BIBLE\\ZANDORE.KJV is damaged at offset " +
                                             std::to_string(c.offset) + ":\n" + c.reason + ".\n"),
                  std::string::npos)
            << c.what << "\n"
            << ScreenFrom(verified, 6);
        EXPECT_EQ(ReadFile(Data("ZANDORE.KJV")), c.master) << c.what;
    }
}

// Past the 32,761 bytes an entry may hold, zdfind names the damage and reads no further (its
// memory stays that of one entry); the merge stops with its own message before it.
TEST_F(MasterDamage, AnEntryPastTheLayoutsLimitIsDamage) {
    std::string refs;
    for (int k = 0; k < 20000; ++k) refs += Bytes({1 + k / 10000, 1 + k / 100 % 100, 1 + k % 100});
    const std::string master = Bytes({255, 'a', 254}) + refs;
    WriteFile(Data("ZANDORE.KJV"), master);
    RunResult find = Program("zdfind", {"--dump"}, "c/BIBLE");
    EXPECT_EQ(find.exit_code, 2);
    EXPECT_NE(find.err.find("ZANDORE.KJV: damaged at offset 1: the entry of \"a\" is longer than "
                            "32761 bytes, the most the layout holds\n"),
              std::string::npos)
        << find.err;
    EXPECT_EQ(find.out, "");
    RunResult count = Program("zdfind", {"-c", "a"}, "c/BIBLE");
    EXPECT_EQ(count.exit_code, 2);

    RunResult build = Program("zdbuild", {"1", "1"}, "work");
    EXPECT_EQ(build.exit_code, 1);
    EXPECT_NE(ScreenFrom(build, 6).find("Buffer overflow averted"), std::string::npos)
        << ScreenFrom(build, 6);
    EXPECT_EQ(ReadFile(Data("ZANDORE.KJV")), master);
}

// A failing read of the master in the verification pass was taken for the end of the data: the
// build ended with exit 0 and the word count of a shorter file. Every read failing in turn: a
// build that ends with 0 shows the figures of an undisturbed one.
TEST_F(MasterDamage, AFailedReadIsAnErrorNeverTheEndOfTheData) {
    // 6,000 words: a master of about 60,000 bytes, read by the verification in two blocks.
    std::string text;
    for (int v = 0; v < 300; ++v) {
        std::string line;
        for (int w = 0; w < 20; ++w) {
            int n = v * 20 + w;
            line += std::string("w") + char('a' + n % 26) + char('a' + n / 26 % 26) +
                    char('a' + n / 676 % 26) + " ";
        }
        text += testkit::Verse(1 + v / 50, 1 + v % 50, line);
    }
    WriteFile(Data("GEN.TXT"), text);
    auto count_row = [](const RunResult& run) {
        for (int r = 6; r <= 25; ++r) {
            if (run.Row(r).find("Word count is ") != std::string::npos) return run.Row(r);
        }
        return std::string();
    };
    RunResult undisturbed = Program("zdbuild", {"1", "1"}, "work");
    ASSERT_EQ(undisturbed.exit_code, 0) << undisturbed.out;
    const std::string master = ReadFile(Data("ZANDORE.KJV"));
    ASSERT_GT(master.size(), 40000u);
    const std::string figures = count_row(undisturbed);
    ASSERT_NE(figures, "");
    int failed = 0;
    for (int n = 1;; ++n) {
        std::filesystem::remove(Data("ZANDORE.KJV"));
        std::filesystem::remove(dir_ / "hit");
        testkit::RunOptions options;
        options.env = {{"ZANDORE_FAULT_AT", std::to_string(n)},
                       {"ZANDORE_FAULT_OPS", "read"},
                       {"ZANDORE_FAULT_ERROR", "30"},
                       {"ZANDORE_FAULT_HIT", dir_ / "hit"}};
        RunResult run = Program("zdbuild", {"1", "1"}, "work", options);
        if (!testkit::Exists(dir_ / "hit")) break;
        const std::string when = "read " + std::to_string(n) + " failing";
        EXPECT_LT(run.exit_code, 128) << when;
        if (run.exit_code == 0) {
            EXPECT_EQ(count_row(run), figures) << when;
            EXPECT_TRUE(ReadFile(Data("ZANDORE.KJV")) == master) << when;
        } else {
            ++failed;
        }
        ASSERT_LT(n, 500) << "the walk does not end";
    }
    EXPECT_GT(failed, 0);
}

// A master cut at an entry's end, or a reference's, reads as a shorter concordance in order: the
// next build merged into it with exit 0, every later word lost. The record beside the master
// (NAME.zd-record) names what was written; a master without one is taken as it is.
TEST_F(MasterDamage, AMasterCutAtAnEntryOrAReferenceIsRefusedByItsRecord) {
    WriteFile(Data("GEN.TXT"), testkit::VerseLine(1, 1, "In the beginning God created the heaven") +
                                   testkit::VerseLine(1, 2, "and the earth God saw the light") +
                                   testkit::VerseLine(1, 3, "and God divided the light"));
    ASSERT_EQ(Program("zdbuild", {"1", "1"}, "work").exit_code, 0);
    const std::string good = ReadFile(Data("ZANDORE.KJV"));
    ASSERT_TRUE(testkit::Exists(Data("ZANDORE.KJV.zd-record")));
    const std::string record = ReadFile(Data("ZANDORE.KJV.zd-record"));
    // "god" has three references: cut behind its first one, and behind its whole entry.
    const std::size_t god = good.find(
        "\xff"
        "god\xfe");
    ASSERT_NE(god, std::string::npos);
    const std::size_t after_reference = god + 5 + 3;
    const std::size_t after_entry = good.find('\xff', god + 1);
    ASSERT_EQ(after_entry, god + 5 + 9) << "three references of \"god\"";
    std::string changed = good;
    changed[god + 13] = 4;  // Genesis 1:4 for 1:3, in order still
    struct Case {
        const char* what;
        std::string master;
        std::string reason;
    } cases[] = {
        {"cut behind an entry", good.substr(0, after_entry),
         "it holds " + std::to_string(after_entry) + " bytes, but " + std::to_string(good.size()) +
             " were written"},
        {"cut behind a reference", good.substr(0, after_reference),
         "it holds " + std::to_string(after_reference) + " bytes, but " +
             std::to_string(good.size()) + " were written"},
        {"a reference changed", changed,
         "its " + std::to_string(good.size()) +
             " bytes are not the bytes written (the checksum differs)"},
    };
    for (const Case& c : cases) {
        WriteFile(Data("ZANDORE.KJV"), c.master);
        WriteFile(Data("ZANDORE.KJV.zd-record"), record);
        RunResult build = Program("zdbuild", {"1", "1"}, "work");
        EXPECT_EQ(build.exit_code, 1) << c.what << build.out;
        EXPECT_NE(ScreenFrom(build, 6).find("C:\\BIBLE\\ZANDORE.KJV does not match its record:\n" +
                                            c.reason +
                                            ".\nNothing was merged; the concordance is unchanged."),
                  std::string::npos)
            << c.what << "\n"
            << ScreenFrom(build, 6);
        EXPECT_EQ(ReadFile(Data("ZANDORE.KJV")), c.master) << c.what;
        EXPECT_EQ(ReadFile(Data("ZANDORE.KJV.zd-record")), record) << c.what;
        // zdfind holds the size to the record (a lookup does not read the file twice), in
        // every form that reads the master.
        for (const std::vector<std::string>& form : std::vector<std::vector<std::string>>{
                 {"-c", "god"}, {"--dump"}, {"--words"}, {"--book"}}) {
            if (c.master.size() == good.size()) break;
            RunResult find = Program("zdfind", form, "c/BIBLE");
            EXPECT_EQ(find.exit_code, 2) << c.what << " " << form[0];
            EXPECT_NE(find.err.find("ZANDORE.KJV: does not match its record: " + c.reason + "\n"),
                      std::string::npos)
                << c.what << " " << form[0] << "\n"
                << find.err;
        }

        // Without its record, the same master is another program's: taken as it is.
        std::filesystem::remove(Data("ZANDORE.KJV.zd-record"));
        RunResult taken = Program("zdbuild", {"1", "1"}, "work");
        EXPECT_EQ(taken.exit_code, 0) << c.what << taken.out;
        EXPECT_TRUE(testkit::Exists(Data("ZANDORE.KJV.zd-record"))) << c.what;
    }
    // A record cut short by a kill (or any text that is not a record) is no record.
    WriteFile(Data("ZANDORE.KJV"), good.substr(0, after_entry));
    WriteFile(Data("ZANDORE.KJV.zd-record"), record.substr(0, record.size() - 3));
    EXPECT_EQ(Program("zdbuild", {"1", "1"}, "work").exit_code, 0);
    // The build that wrote the master wrote its record: the same size and XXH64 of its bytes.
    EXPECT_EQ(ReadFile(Data("ZANDORE.KJV.zd-record"))
                  .rfind("zandore-record 1 " + std::to_string(good.size()) + " ", 0),
              0u);
}

// zdconv and zdload put a master in place as zdbuild does: with its record, so that a master they
// wrote and that was cut since is caught too. (Before, they only took the old record away, and
// the cut master below was merged into with exit 0.)
TEST_F(MasterDamage, ZdconvAndZdloadWriteTheRecordOfTheMasterTheyPutInPlace) {
    // "god" in 1:1 and "lamb" in 1:2 of book 1, as version 2 (book + 188) and as version 3.
    const std::string v2 = std::string("god") + char(189) + char(1) + char(1) + "lamb" + char(189) +
                           char(1) + char(2) + '\0';
    const std::string v3 = Bytes({255, 'g', 'o', 'd', 254, 1, 1, 1}) +
                           Bytes({255, 'l', 'a', 'm', 'b', 254, 1, 1, 2, 0});
    WriteFile(dir_ / "old.kj2", v2);
    WriteFile(dir_ / "a/ZANDORE.KJ1", v3);  // a disk set of one disk
    struct Writer {
        const char* program;
        std::vector<std::string> args;
    };
    const Writer writers[] = {
        {"zdconv", {dir_ / "old.kj2", "C:\\BIBLE\\ZANDORE.KJV"}},
        {"zdload", {"A:ZANDORE.KJV", "C:\\BIBLE\\ZANDORE.KJV"}},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.program);
        ASSERT_EQ(Program("zdbuild", {"1", "1"}, "work").exit_code, 0);  // a master of its own
        RunResult wrote = Program(w.program, w.args, "work");
        ASSERT_EQ(wrote.exit_code, 0) << wrote.out << wrote.err;
        EXPECT_EQ(ReadFile(Data("ZANDORE.KJV")), v3);
        EXPECT_EQ(ReadFile(Data("ZANDORE.KJV.zd-record")), testkit::RecordOf(v3));
        std::set<std::string> listing;
        for (const auto& e : std::filesystem::directory_iterator(Data("")))
            listing.insert(e.path().filename().string());
        EXPECT_EQ(listing,
                  (std::set<std::string>{"GEN.TXT", "ZANDORE.KJV", "ZANDORE.KJV.zd-record"}));

        // Cut behind its first entry, it is refused; whole, it is merged into.
        WriteFile(Data("ZANDORE.KJV"), v3.substr(0, 8));
        RunResult cut = Program("zdbuild", {"1", "1"}, "work");
        EXPECT_EQ(cut.exit_code, 1) << cut.out;
        EXPECT_NE(ScreenFrom(cut, 6).find("C:\\BIBLE\\ZANDORE.KJV does not match its record:\n"
                                          "it holds 8 bytes, but 18 were written.\n"),
                  std::string::npos)
            << ScreenFrom(cut, 6);
        WriteFile(Data("ZANDORE.KJV"), v3);
        RunResult whole = Program("zdbuild", {"1", "1"}, "work");
        EXPECT_EQ(whole.exit_code, 0) << whole.out;
    }
}

}  // namespace
}  // namespace zd::reliability

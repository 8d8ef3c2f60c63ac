// What stands at the name of an output or a work file: a device, FIFO or socket there is
// refused with a message naming it and left as it was; a file with other names (hard links) is
// never written through: an output is refused, a work file made anew beside the other names.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "book_text.h"
#include "drive_c.h"
#include "testkit.h"

namespace zd::reliability {
namespace {

namespace fs = std::filesystem;
using testkit::ReadFile;
using testkit::RunResult;
using testkit::WriteFile;

const std::string kVictim = "a file outside, which no program may change\n";

enum class Thing { kFifo, kDevice, kSocket, kHardLink };

struct NameCase {
    std::string name;  // the test's name
    std::string program;
    std::vector<std::string> args;
    std::string at;  // the name, under the test folder (the program runs in "work")
    Thing thing;
    // Refused: exit 1, the message naming `shown` on the screen, the thing left as it was.
    // Otherwise (a work file with other names): the job done, the other name untouched.
    bool refused;
    std::string shown;
    std::string book1 = "In the beginning God created the heaven and the earth";
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

std::string Line(const NameCase& c) {
    switch (c.thing) {
        case Thing::kFifo:
            return c.shown + " is a FIFO, not a regular file, and is not written.";
        case Thing::kDevice:
            return c.shown + " is a device, not a regular file, and is not written.";
        case Thing::kSocket:
            return c.shown + " is a socket, not a regular file, and is not written.";
        case Thing::kHardLink:
            return c.shown + " has other names (hard links); it is not written.";
    }
    return {};
}

std::vector<NameCase> Cases() {
    const std::vector<std::string> build = {"1", "2"};
    const std::vector<std::string> conv = {"../old.kj2", "OUT.KJV"};
    const std::vector<std::string> load = {"A:ZANDORE.KJV", "NEW.KJV"};
    const std::vector<std::string> unload = {"..\\c\\BIBLE\\ZANDORE.KJV", "A:ZANDORE.KJV"};
    const std::string master = "c/BIBLE/ZANDORE.KJV", shown_master = "C:\\BIBLE\\ZANDORE.KJV";
    std::vector<NameCase> cases = {
        // The outputs: the master, zdconv's and zdload's outputs.
        {"zdbuild_master_fifo", "zdbuild", build, master, Thing::kFifo, true, shown_master},
        {"zdbuild_master_device", "zdbuild", build, master, Thing::kDevice, true, shown_master},
        {"zdbuild_master_socket", "zdbuild", build, master, Thing::kSocket, true, shown_master},
        {"zdbuild_master_linked", "zdbuild", build, master, Thing::kHardLink, true, shown_master},
        {"zdconv_fifo", "zdconv", conv, "work/OUT.KJV", Thing::kFifo, true, "OUT.KJV"},
        {"zdconv_device", "zdconv", conv, "work/OUT.KJV", Thing::kDevice, true, "OUT.KJV"},
        {"zdconv_linked", "zdconv", conv, "work/OUT.KJV", Thing::kHardLink, true, "OUT.KJV"},
        {"zdload_fifo", "zdload", load, "work/NEW.KJV", Thing::kFifo, true, "NEW.KJV"},
        {"zdload_device", "zdload", load, "work/NEW.KJV", Thing::kDevice, true, "NEW.KJV"},
        {"zdload_linked", "zdload", load, "work/NEW.KJV", Thing::kHardLink, true, "NEW.KJV"},
        // zdunload's disk file: refused when no file, made anew when it has other names.
        {"zdunload_fifo", "zdunload", unload, "a/ZANDORE.KJ1", Thing::kFifo, true, "A:ZANDORE.KJ1"},
        {"zdunload_device", "zdunload", unload, "a/ZANDORE.KJ1", Thing::kDevice, true,
         "A:ZANDORE.KJ1"},
        {"zdunload_linked", "zdunload", unload, "a/ZANDORE.KJ1", Thing::kHardLink, false, ""},
    };
    // zdbuild's work files: refused when no file; made anew when they have other names, except
    // Garbage, which is added to and so refused.
    for (const char* work : {"TempCord.txt", "BadWord", "BookDone", "ASort.txt"}) {
        std::string name = std::string("zdbuild_") + work;
        for (char& ch : name) {
            if (ch == '.') ch = '_';
        }
        cases.push_back({name + "_fifo", "zdbuild", build, std::string("work/") + work,
                         Thing::kFifo, true, work});
        cases.push_back({name + "_linked", "zdbuild", build, std::string("work/") + work,
                         Thing::kHardLink, false, ""});
    }
    NameCase garbage{"zdbuild_Garbage_linked", "zdbuild", build,    "work/Garbage",
                     Thing::kHardLink,         true,      "Garbage"};
    garbage.book1 = "In the \x01 beginning";
    cases.push_back(garbage);
    return cases;
}

// Makes `thing` at `path`; false when the host does not allow it (a device needs root).
bool Make(Thing thing, const fs::path& path, const fs::path& victim) {
    switch (thing) {
        case Thing::kFifo:
            return ::mkfifo(path.c_str(), 0644) == 0;
        case Thing::kDevice:
            // A private null device, as /dev/null: writing it loses the data silently.
            return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        case Thing::kSocket: {
            int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (path.string().size() >= sizeof address.sun_path) return false;
            std::copy_n(path.c_str(), path.string().size() + 1, address.sun_path);
            bool made = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            ::close(fd);
            return made;
        }
        case Thing::kHardLink:
            return ::link(victim.c_str(), path.c_str()) == 0;
    }
    return false;
}

class AtOutputName : public testkit::DriveCTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(AtOutputName, NothingIsWrittenWhereItDoesNotBelong) {
    const NameCase& c = GetParam();
    WriteFile(Data("GEN.TXT"), testkit::Verse(1, 1, c.book1));
    WriteFile(Data("EXO.TXT"), testkit::Verse(1, 1, "Now these are the names"));
    // "god" in 1:1 of book 1, version 2; one disk of a set.
    WriteFile(dir_ / "old.kj2", std::string("god") + char(189) + char(1) + char(1) + '\0');
    if (c.program != "zdunload") WriteFile(dir_ / "a/ZANDORE.KJ1", "a small set of one disk");
    if (c.program == "zdunload") WriteFile(Data("ZANDORE.KJV"), "a master to unload");
    WriteFile(dir_ / "victim", kVictim);
    if (!Make(c.thing, dir_ / c.at, dir_ / "victim")) {
        GTEST_SKIP() << "cannot make the file at " << c.at << " here (a device needs root)";
    }
    const fs::file_type type = fs::symlink_status(dir_ / c.at).type();

    testkit::RunOptions options;
    options.timeout_seconds = 60;
    RunResult run = Program(c.program, c.args, options);

    EXPECT_EQ(ReadFile(dir_ / "victim"), kVictim) << "written through " << c.at;
    if (c.refused) {
        EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
        EXPECT_TRUE(Shows(run, Line(c))) << "expected \"" << Line(c) << "\":\n" << run.out;
        EXPECT_EQ(fs::symlink_status(dir_ / c.at).type(), type) << c.at << " was replaced";
        if (c.thing == Thing::kHardLink) {
            EXPECT_EQ(fs::hard_link_count(dir_ / c.at), 2u);
        }
    } else {
        EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
        EXPECT_TRUE(fs::is_regular_file(dir_ / c.at)) << c.at;
        EXPECT_EQ(fs::hard_link_count(dir_ / c.at), 1u) << c.at << " still shares the victim";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AtOutputName, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<NameCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace zd::reliability

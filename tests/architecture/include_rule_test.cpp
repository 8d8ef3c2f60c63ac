// The house checks itself: every #include "ROOM/..." in src/ goes to a room that ARCHITECTURE.md
// lets the including room use, and every room the table lets a room use stands on a lower floor
// of its diagram, so the include graph has no arrow back up and no circle. Every file of a room
// declares its names in zd::ROOM.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testkit.h"

namespace zd::architecture {
namespace {

namespace fs = std::filesystem;

// The floors and the table of ARCHITECTURE.md.
struct Rules {
    std::map<std::string, int> floor;                   // room -> floor of the diagram
    std::map<std::string, std::set<std::string>> uses;  // room -> the rooms its row names
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "floor N   room room ...   words" lines give the floors (a room is a lower-case word); rows
// "| `room/` | what | uses |" give the uses ("-" for none).
Rules ParseRules(const std::string& markdown) {
    Rules rules;
    std::istringstream lines(markdown);
    std::string line;
    const std::regex floor_line(R"(^floor (\d+)\s+(.*)$)");
    const std::regex row(R"(^\| `([a-z_]+)/` \|.*\| ([^|]*) \|\s*$)");
    const std::regex word(R"([a-z_]+)");
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_match(line, m, floor_line)) {
            const int floor = std::stoi(m[1]);
            // The rooms come first, two or more blanks apart; the floor's description follows
            // after a wider gap and is not a room ("the formats").
            std::string rooms = m[2];
            if (std::size_t gap = rooms.find("      "); gap != std::string::npos) {
                rooms.resize(gap);
            }
            for (std::sregex_iterator it(rooms.begin(), rooms.end(), word), end; it != end; ++it) {
                rules.floor[it->str()] = floor;
            }
        } else if (std::regex_match(line, m, row)) {
            std::set<std::string>& used = rules.uses[m[1]];
            const std::string list = m[2];
            for (std::sregex_iterator it(list.begin(), list.end(), word), end; it != end; ++it) {
                used.insert(it->str());
            }
        }
    }
    return rules;
}

// One include that the rules do not allow, as "src/ROOM/FILE: includes OTHER/...".
std::vector<std::string> Violations(const fs::path& src, const Rules& rules) {
    std::vector<std::string> found;
    const std::regex include(R"(^\s*#\s*include\s*"([a-z_]+)/[^"]*")");
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp" && ext != ".c") continue;
        const fs::path relative = fs::relative(entry.path(), src);
        const std::string room = relative.begin()->string();
        std::istringstream lines(ReadAll(entry.path()));
        std::string line;
        std::smatch m;
        while (std::getline(lines, line)) {
            if (!std::regex_search(line, m, include)) continue;
            const std::string other = m[1];
            if (other == room) continue;
            // Every room may use the host layer; the host layer uses no room.
            const bool allowed =
                (other == "platform" && room != "platform") ||
                (rules.uses.count(room) > 0 && rules.uses.at(room).count(other) > 0);
            if (!allowed) {
                found.push_back("src/" + relative.generic_string() + ": includes " + other +
                                "/, which its row of ARCHITECTURE.md does not name");
            }
        }
    }
    return found;
}

// A room's row naming a room on its own floor or above.
std::vector<std::string> UpwardUses(const Rules& rules) {
    std::vector<std::string> found;
    for (const auto& [room, used] : rules.uses) {
        for (const std::string& other : used) {
            if (!rules.floor.count(room) || !rules.floor.count(other) ||
                rules.floor.at(other) >= rules.floor.at(room)) {
                found.push_back(room + " uses " + other);
            }
        }
    }
    return found;
}

// A named namespace that a file of src/ROOM opens at the start of a line and that is not
// zd::ROOM or one inside it, as "src/ROOM/FILE:LINE: namespace NAME". A namespace not starting
// with zd is taken as one inside the file's zd::ROOM, so it must come after it.
std::vector<std::string> ForeignNamespaces(const fs::path& src) {
    std::vector<std::string> found;
    const std::regex opening(R"(^namespace ([A-Za-z_][A-Za-z_0-9:]*) *\{)");
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp" && ext != ".c") continue;
        const fs::path relative = fs::relative(entry.path(), src);
        const std::string room = relative.begin()->string();
        const std::string own = "zd::" + room;
        std::istringstream lines(ReadAll(entry.path()));
        std::string line;
        std::smatch m;
        bool inside_own = false;
        for (int number = 1; std::getline(lines, line); ++number) {
            if (!std::regex_search(line, m, opening)) continue;
            const std::string name = m[1];
            const bool in_zd = name == "zd" || name.rfind("zd::", 0) == 0;
            const bool own_or_inside = name == own || name.rfind(own + "::", 0) == 0;
            if (own_or_inside) inside_own = true;
            if (in_zd ? !own_or_inside : !inside_own) {
                found.push_back("src/" + relative.generic_string() + ":" + std::to_string(number) +
                                ": namespace " + name);
            }
        }
    }
    return found;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

const fs::path kSource = ZD_SOURCE_DIR;

TEST(IncludeRule, EveryIncludeInSrcIsOneTheTableAllows) {
    const Rules rules = ParseRules(ReadAll(kSource / "ARCHITECTURE.md"));
    ASSERT_GE(rules.uses.size(), 10u) << "the table of ARCHITECTURE.md was not read";
    const std::vector<std::string> found = Violations(kSource / "src", rules);
    EXPECT_TRUE(found.empty()) << Joined(found);
}

TEST(IncludeRule, TheTableUsesOnlyLowerFloors) {
    const Rules rules = ParseRules(ReadAll(kSource / "ARCHITECTURE.md"));
    ASSERT_GE(rules.floor.size(), 10u) << "the floors of ARCHITECTURE.md were not read";
    const std::vector<std::string> found = UpwardUses(rules);
    EXPECT_TRUE(found.empty()) << Joined(found);
}

TEST(IncludeRule, EveryRoomOfSrcHasItsRowAndFloor) {
    const Rules rules = ParseRules(ReadAll(kSource / "ARCHITECTURE.md"));
    for (const auto& entry : fs::directory_iterator(kSource / "src")) {
        if (!entry.is_directory()) continue;
        const std::string room = entry.path().filename().string();
        EXPECT_TRUE(rules.uses.count(room)) << room << " has no row in ARCHITECTURE.md";
        EXPECT_TRUE(rules.floor.count(room)) << room << " is on no floor of ARCHITECTURE.md";
    }
    for (const auto& [room, floor] : rules.floor) {
        EXPECT_TRUE(fs::is_directory(kSource / "src" / room)) << room << " is not in src/";
    }
}

// The check itself, on a small tree with one include planted against the rules: it must be the
// one found, and the same tree without it passes.
TEST(IncludeRule, APlantedBadIncludeIsFound) {
    const Rules rules = ParseRules(
        "floor 2   scanner\n"
        "floor 1   books   booktext            the formats\n"
        "floor 0   platform                    the host\n"
        "| `platform/` | the host | - |\n"
        "| `books/` | names | - |\n"
        "| `booktext/` | the format | platform |\n"
        "| `scanner/` | words | booktext, platform |\n");
    EXPECT_TRUE(UpwardUses(rules).empty()) << Joined(UpwardUses(rules));
    testkit::TempDir dir;
    testkit::MakeDir(dir / "src/scanner");
    testkit::MakeDir(dir / "src/booktext");
    testkit::MakeDir(dir / "src/platform");
    testkit::WriteFile(dir / "src/scanner/scanner.cpp",
                       "#include \"scanner/scanner.h\"\n#include \"booktext/words.h\"\n"
                       "#include \"platform/file.h\"\n");
    testkit::WriteFile(dir / "src/booktext/words.h", "#include <string>\n");
    testkit::WriteFile(dir / "src/platform/file.h", "#pragma once\n");
    EXPECT_TRUE(Violations(dir / "src", rules).empty()) << Joined(Violations(dir / "src", rules));

    // Up a floor (the format using the scanner), sideways (books), and the host using a room.
    testkit::WriteFile(dir / "src/booktext/words.h", "#include \"scanner/scanner.h\"\n");
    testkit::WriteFile(dir / "src/platform/file.h", "  #  include \"books/book_names.h\"\n");
    const std::vector<std::string> found = Violations(dir / "src", rules);
    ASSERT_EQ(found.size(), 2u) << Joined(found);
    EXPECT_NE(Joined(found).find("src/booktext/words.h: includes scanner/"), std::string::npos)
        << Joined(found);
    EXPECT_NE(Joined(found).find("src/platform/file.h: includes books/"), std::string::npos)
        << Joined(found);

    // A row that names a room of its own floor or above is an arrow back up.
    Rules upward = rules;
    upward.uses["booktext"].insert("scanner");
    EXPECT_EQ(UpwardUses(upward), std::vector<std::string>{"booktext uses scanner"});
}

TEST(NamespaceRule, EveryFileOfARoomDeclaresItsNamesInZdRoom) {
    const std::vector<std::string> found = ForeignNamespaces(kSource / "src");
    EXPECT_TRUE(found.empty()) << Joined(found);
}

// The check on a small tree: a room's own namespace, one inside it and an anonymous one pass; the
// flat zd, another room's, and a bare one opened outside the room's are found.
TEST(NamespaceRule, APlantedForeignNamespaceIsFound) {
    testkit::TempDir dir;
    testkit::MakeDir(dir / "src/scanner");
    testkit::WriteFile(dir / "src/scanner/scanner.h",
                       "namespace zd::scanner {\nnamespace detail {\n}\n}\nnamespace {\n}\n");
    testkit::WriteFile(dir / "src/scanner/main.cpp", "namespace {\n}\nint main() {}\n");
    EXPECT_TRUE(ForeignNamespaces(dir / "src").empty()) << Joined(ForeignNamespaces(dir / "src"));

    testkit::WriteFile(dir / "src/scanner/flat.cpp", "namespace zd {\n}\n");
    testkit::WriteFile(dir / "src/scanner/other.cpp",
                       "namespace zd::scanner {\n}\nnamespace zd::books {\n}\n");
    testkit::WriteFile(dir / "src/scanner/bare.h", "namespace detail {\n}\n");
    std::vector<std::string> found = ForeignNamespaces(dir / "src");
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"src/scanner/bare.h:1: namespace detail",
                                               "src/scanner/flat.cpp:1: namespace zd",
                                               "src/scanner/other.cpp:3: namespace zd::books"}));
}

}  // namespace
}  // namespace zd::architecture

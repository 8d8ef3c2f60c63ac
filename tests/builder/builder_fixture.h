// A temporary current directory for the builder's steps, run in-process: the lower window set as
// zdbuild sets it, the master named "ZANDORE.KJV" in that directory, and every stop of the
// program turned into a ProgramExit that the test catches.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "builder/merge.h"
#include "platform/console.h"
#include "platform/process.h"
#include "settings/settings.h"
#include "testkit.h"

namespace zd::testing_builder {

namespace console = platform::console;
using platform::ExitTrap;

inline std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// One 19-byte word record.
inline std::string Record(const std::string& word, int book, int chapter, int verse) {
    std::string r = word.substr(0, 16);
    r.resize(16, '\0');
    r += Bytes({book, chapter, verse});
    return r;
}

using Ref = std::array<int, 3>;
// A concordance as the tests expect it: every word with its set of verses.
using Model = std::map<std::string, std::set<Ref>>;

// The master file that holds `model`, as the merge writes it.
inline std::string Encode(const Model& model) {
    std::string out;
    for (const auto& [word, refs] : model) {
        out += '\xff' + word + '\xfe';
        for (const Ref& r : refs) out += Bytes({r[0], r[1], r[2]});
    }
    return out;
}

class BuilderDir : public ::testing::Test {
  protected:
    void SetUp() override {
        console::ClearScreen();
        console::Window(1, 6, 80, 25);
    }
    std::string Path(const std::string& name) const { return dir_ / name; }
    std::string Read(const std::string& name) const { return testkit::ReadFile(Path(name)); }
    // The master (ZANDORE.KJV) is written as another program's, without a record.
    void Write(const std::string& name, const std::string& bytes) const {
        if (name == "ZANDORE.KJV") {
            testkit::WriteMaster(Path(name), bytes);
        } else {
            testkit::WriteFile(Path(name), bytes);
        }
    }
    bool Exists(const std::string& name) const { return testkit::Exists(Path(name)); }
    // Row r of the lower window (screen row r + 5), trailing blanks cut.
    static std::string LowerRow(int r) {
        std::string text = console::Row(r + 5);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }

    testkit::TempWorkDir dir_;
    std::string master_ = "ZANDORE.KJV";  // the master file the steps merge into and verify
    builder::MergeLog merged_;            // what this test's merges wrote, as one run's

  private:
    ExitTrap trap_;
};

// Runs `step`, expecting a stop with exit status `status`.
#define EXPECT_STOPS(step, expected_status)                        \
    do {                                                           \
        try {                                                      \
            step;                                                  \
            ADD_FAILURE() << "no stop from " #step;                \
        } catch (const ::zd::platform::ProgramExit& stopped) {     \
            EXPECT_EQ(stopped.status, (expected_status)) << #step; \
        }                                                          \
    } while (0)

}  // namespace zd::testing_builder

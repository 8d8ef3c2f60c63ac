// Each test runs in its own temporary directory (where "ZANDORE.DEF" is read), with drive C:
// mapped to a subfolder that holds the default data directory C:\BIBLE\.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/console.h"
#include "platform/process.h"
#include "platform/status.h"
#include "settings/settings.h"
#include "testkit.h"

namespace zd::settings {

namespace console = platform::console;
using platform::EndOn;
using platform::Status;

class SettingsFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        testkit::MakeDir(dir_ / "c");
        testkit::MakeDir(dir_ / "c/bible");
        ::setenv("ZANDORE_DRIVE_C", (dir_ / "c").c_str(), 1);
    }
    void TearDown() override { ::unsetenv("ZANDORE_DRIVE_C"); }
    // The defaults file in the current directory, and a file in C:\BIBLE\.
    void WriteDefaults(const std::string& bytes) {
        testkit::WriteFile(dir_ / "ZANDORE.DEF", bytes);
    }
    void WriteData(const std::string& name, const std::string& bytes) {
        testkit::WriteFile(dir_ / ("c/bible/" + name), bytes);
    }
    // Runs `body` in a child that must stop with exit code 1; returns screen row 1 of the child.
    template <typename Body>
    std::string StopMessage(Body body) {
        std::string screen = dir_ / "screen.txt";
        EXPECT_EXIT(
            {
                ::setenv("ZANDORE_SCREEN", screen.c_str(), 1);
                console::ClearScreen();
                body();
            },
            ::testing::ExitedWithCode(1), "");
        std::string rows = testkit::ReadFile(screen);
        std::string row1 = rows.substr(0, rows.find('\n'));
        return row1.substr(0, row1.find_last_not_of(' ') + 1);
    }

    // The records a program reads at start, and the readers filling them.
    // Read as a program reads it: a file that fails to read ends the run (EndOn).
    void ReadDefaults() { EndOn(settings::ReadDefaults(Settings)); }
    Status ReadBookList() { return settings::ReadBookList(Settings, BookList); }
    std::string BookPath(int k) const { return settings::BookPath(Settings, BookList, k); }
    SettingsRecord Settings;
    BookListRecord BookList;

    testkit::TempWorkDir dir_;
};

}  // namespace zd::settings

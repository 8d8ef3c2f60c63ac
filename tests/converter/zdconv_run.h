// Running zdconv from the tests.
#pragma once

#include <string>
#include <vector>

#include "testkit.h"

namespace zd::converter_test {

// Runs zdconv in `dir` under a file-size limit of 32 MB (ulimit counts 512-byte blocks in
// dash): a conversion that runs away meets a full disk there instead of filling the real one.
inline testkit::RunResult Zdconv(const testkit::TempDir& dir, const std::vector<std::string>& args,
                                 const testkit::RunOptions& options = {}) {
    std::vector<std::string> shell = {"-c", "ulimit -f 65536 && exec \"$0\" \"$@\"",
                                      testkit::ProgramPath("zdconv")};
    shell.insert(shell.end(), args.begin(), args.end());
    return testkit::Run("/bin/sh", shell, dir.path(), options);
}

}  // namespace zd::converter_test

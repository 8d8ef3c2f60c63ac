// The prepared King James text for the real-data tests of zdfind's reading forms: ZD_KJV_DIR
// when it names a folder where bench/prepare_kjv.sh has run, else prepared here from Debian's
// bible-kjv; "" with the reason when neither can be had.
#pragma once

#include <cstdlib>
#include <string>

#include "testkit.h"

namespace zd::testkit {

inline std::string KjvDir(const TempDir& temp, std::string& skip) {
    if (const char* given = std::getenv("ZD_KJV_DIR"); given != nullptr && *given != '\0')
        return given;
    if (!Exists("/usr/bin/bible")) {
        skip = "bible-kjv is not installed (it gives the KJV text)";
        return "";
    }
    std::string dir = temp / "kjv";
    auto prepared = Run("/bin/bash", {ZD_SOURCE_DIR "/bench/prepare_kjv.sh", ZD_BIN_DIR, dir},
                        temp.path(), {.timeout_seconds = 300});
    if (prepared.exit_code != 0 || !Exists(dir + "/ZANDORE.KJV")) {
        skip = "bench/prepare_kjv.sh failed: " + prepared.err;
        return "";
    }
    return dir;
}

}  // namespace zd::testkit

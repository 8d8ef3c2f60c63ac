// What every fuzz target shares: a private working directory, stops caught as exceptions, and
// the state of a run reset before each input, so that one input never sees what the one
// before it left behind.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/console.h"
#include "platform/process.h"

// The harness's own loops (padding, oracles, comparisons) take no part in the coverage that
// steers the fuzzer, and cost no tracing calls: only the modules under test are traced.
#if defined(__clang__)
#define ZD_FUZZ_HARNESS __attribute__((no_sanitize("coverage")))
#else
#define ZD_FUZZ_HARNESS
#endif

namespace zd::fuzz {

namespace console = platform::console;
using platform::ExitTrap;

inline std::filesystem::path& WorkDir() {
    static std::filesystem::path dir;
    return dir;
}

inline void RemoveWorkDir() {
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(WorkDir(), ignored);
}

// Where the working directories go: memory-backed when the host has it, since the merge syncs
// every file it writes and a sync to disk per input would slow the fuzzing down a hundredfold.
inline std::filesystem::path TempBase() {
    std::error_code error;
    if (std::filesystem::is_directory("/dev/shm", error)) return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

// Once per process: a fresh directory under TempBase becomes the current directory (the modules
// open their files by plain names), removed again at exit.
inline void SetUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    namespace fs = std::filesystem;
    std::random_device random;
    fs::path base = TempBase();
    for (;;) {
        fs::path dir =
            base / ("zd-fuzz-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::error_code error;
        if (fs::create_directory(dir, error)) {
            WorkDir() = dir;
            break;
        }
        if (error && base != fs::temp_directory_path()) {
            base = fs::temp_directory_path();  // not writable here: the ordinary place then
        } else if (error) {
            std::fprintf(stderr, "fuzz: cannot create %s: %s\n", dir.c_str(),
                         error.message().c_str());
            std::abort();
        }
    }
    fs::current_path(WorkDir());
    std::atexit(RemoveWorkDir);
    static ExitTrap trap;  // for the whole process
}

// Before each input: an empty working directory and a blank screen model.
ZD_FUZZ_HARNESS inline void StartInput() {
    SetUpOnce();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(WorkDir())) {
        std::filesystem::remove_all(entry.path(), ignored);
    }
    console::ClearScreen();
}

ZD_FUZZ_HARNESS inline void WriteFile(const std::string& name, std::string_view bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", name.c_str());
        std::abort();
    }
}

ZD_FUZZ_HARNESS inline std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

ZD_FUZZ_HARNESS inline std::uint8_t ByteAt(std::string_view bytes, std::size_t i) {
    return static_cast<std::uint8_t>(bytes[i]);
}

inline bool Exists(const std::string& name) { return std::filesystem::exists(name); }

// Splits the input at every "\n%%\n": one fuzz input feeds several files. Missing parts are empty.
ZD_FUZZ_HARNESS inline std::vector<std::string_view> SplitParts(std::string_view data,
                                                                std::size_t count) {
    constexpr std::string_view kSeparator = "\n%%\n";
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < count) {
        std::size_t at = data.find(kSeparator);
        if (at == std::string_view::npos) break;
        parts.push_back(data.substr(0, at));
        data.remove_prefix(at + kSeparator.size());
    }
    parts.push_back(data);
    parts.resize(count);
    return parts;
}

// `head`, then `filler` repeated in whole units of `unit` bytes, then `input`, so that the middle
// of `input` stands at byte `boundary` (a module's block size): the block edge falls inside what
// the fuzzer controls. Empty when the input is too large for that.
ZD_FUZZ_HARNESS inline std::string PadToBlockBoundary(std::string_view head,
                                                      std::string_view filler, std::size_t unit,
                                                      std::string_view input,
                                                      std::size_t boundary) {
    if (input.size() / 2 + head.size() + unit > boundary) return {};
    std::size_t fill = (boundary - input.size() / 2 - head.size()) / unit * unit;
    std::string bytes(head);
    bytes.reserve(head.size() + fill + input.size());
    bytes.append(filler.substr(0, unit));
    while (bytes.size() < head.size() + fill) {
        bytes.append(bytes, head.size(),
                     std::min(bytes.size() - head.size(), head.size() + fill - bytes.size()));
    }
    bytes.append(input);
    return bytes;
}

// A broken promise of the code under test: report it and crash, so that the fuzzer keeps the
// input.
#define ZD_FUZZ_CHECK(condition)                                                          \
    do {                                                                                  \
        if (!(condition)) {                                                               \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, \
                         __LINE__);                                                       \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace zd::fuzz

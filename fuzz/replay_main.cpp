// Replays fuzz inputs as an ordinary test: every file in the folders given on the command line
// (the seed corpus and every input that once crashed) goes through the target once.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::size_t replayed = 0;
    // Absolute before the first input: a target may change into a working folder of its own.
    std::vector<fs::path> folders;
    for (int i = 1; i < argc; ++i) folders.push_back(fs::absolute(argv[i]));
    for (const fs::path& folder : folders) {
        if (!fs::exists(folder)) continue;
        std::vector<fs::path> inputs;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) inputs.push_back(entry.path());
        }
        std::sort(inputs.begin(), inputs.end());
        for (const auto& path : inputs) {
            std::ifstream in(path, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                   bytes.size());
            ++replayed;
        }
    }
    std::printf("replayed %zu inputs\n", replayed);
    return replayed == 0 ? 1 : 0;  // an empty corpus would make this test pass without testing
}

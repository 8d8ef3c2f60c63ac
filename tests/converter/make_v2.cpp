// zdconv_make_v2: writes version 2 concordance files for the zdconv benchmark with the tests' own
// writer, so the benchmark never trusts the program it measures.
//
//   zdconv_make_v2 V3FILE V2FILE            the version 2 form of a version 3 concordance
//   zdconv_make_v2 --synthetic BYTES V3FILE a deterministic version 3 concordance of about BYTES
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "v2_fixture.h"

namespace {

bool Save(const char* path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zd::converter_test;
    if (argc == 4 && std::string(argv[1]) == "--synthetic") {
        // 12,000 words as in the KJV's concordance; references to make up the size.
        long bytes = std::atol(argv[2]);
        int entries = 12000;
        long per_entry = bytes / entries;  // about 11 for 255, the word and 254
        int most = static_cast<int>(std::max(1L, (per_entry - 11) * 2 / 3));
        return Save(argv[3], V3Bytes(Varied(entries, most))) ? 0 : 1;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: zdconv_make_v2 V3FILE V2FILE | --synthetic BYTES V3FILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "zdconv_make_v2: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string v3((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<zd::concordance::ConcordanceEntry> entries = ReadV3(v3);
    if (V3Bytes(entries) + (v3.empty() || v3.back() != '\0' ? "" : std::string(1, '\0')) != v3) {
        std::fprintf(stderr, "zdconv_make_v2: %s is not a plain version 3 file\n", argv[1]);
        return 1;
    }
    return Save(argv[2], V2Bytes(entries)) ? 0 : 1;
}

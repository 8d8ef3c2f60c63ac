// zdconv over arbitrary version 2 input, through the whole program (command line, screen, both
// files). Where the input is plainly well formed - every entry a word and whole references -
// the output must be exactly the version 3 form of the same entries, as worked out here from
// the layout's description.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "converter/converter.h"
#include "fuzz_support.h"

namespace {

constexpr char kInput[] = "OLD.CON";
constexpr char kOutput[] = "NEW.CON";

// The output opens with a marker whatever follows, so data that ends at once gives 255 and 0.
// A letter 188 is left out: behind a reference it opens no entry, a case of its own.
std::optional<std::string> ExpectedOutput(std::string_view in) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(in[i]); };
    const int offset = zd::converter::kBookOffset;
    if (in.empty() || byte(0) == 0) return std::string("\xff\0", 2);
    std::string out;
    std::size_t at = 0;
    while (at < in.size() && byte(at) != 0) {
        std::string word;
        while (at < in.size() && byte(at) != 0 && byte(at) <= offset) {
            if (byte(at) == offset) return std::nullopt;
            word.push_back(in[at++]);
        }
        if (word.empty()) return std::nullopt;  // references before any word
        std::string refs;
        while (at < in.size() && byte(at) > offset) {
            if (at + 3 > in.size()) return std::nullopt;  // a reference cut off by the end
            refs.push_back(static_cast<char>(byte(at) - offset));
            refs.append(in.substr(at + 1, 2));
            at += 3;
        }
        if (refs.empty()) return std::nullopt;  // a word the data ends behind
        out += '\xff' + word + '\xfe' + refs;
    }
    out.push_back('\0');
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zd::fuzz::StartInput();
    std::string_view input = zd::fuzz::AsText(data, size);
    zd::fuzz::WriteFile(kInput, input);

    char program[] = "zdconv", in_name[] = "OLD.CON", out_name[] = "NEW.CON";
    char* argv[] = {program, in_name, out_name, nullptr};
    int status = -1;
    try {
        zd::converter::RunProgram(3, argv);
    } catch (const zd::fuzz::Stopped& stop) {
        status = stop.status;
    }
    const bool converted_already = size > 0 && data[0] == 255;
    ZD_FUZZ_CHECK(status == (converted_already ? zd::kExitStopped : zd::kExitDone));
    ZD_FUZZ_CHECK(zd::fuzz::ReadFile(kInput) == input);
    if (converted_already) return 0;
    std::string output = zd::fuzz::ReadFile(kOutput);
    ZD_FUZZ_CHECK(!output.empty() && output.back() == '\0');
    if (std::optional<std::string> expected = ExpectedOutput(input)) {
        ZD_FUZZ_CHECK(output == *expected);
    }
    return 0;
}

// The folding over arbitrary bytes, in both of its ways with bytes that are not UTF-8. It may
// only refuse, with the byte where the trouble starts; what it gives is printable ASCII, and
// folding that again changes nothing.
#include "folding/fold.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    static zd::folding::Folder folder;
    for (zd::folding::BadBytes bad :
         {zd::folding::BadBytes::kError, zd::folding::BadBytes::kBlank}) {
        std::string out;
        zd::folding::FoldCounts counts;
        std::optional<zd::folding::FoldError> error = folder.Append(text, out, counts, bad);
        if (error) {
            ZD_FUZZ_CHECK(error->offset < size);
            ZD_FUZZ_CHECK(!error->Message().empty());
            continue;
        }
        for (char c : out) ZD_FUZZ_CHECK(c >= 32 && c <= 126);
        ZD_FUZZ_CHECK(counts.bytes <= static_cast<std::int64_t>(size));
        std::string again;
        ZD_FUZZ_CHECK(!folder.Fold(out, again).has_value());
        ZD_FUZZ_CHECK(again == out);
    }
    return 0;
}

// A merge of a small fixed run into an arbitrary master file. Whatever the master holds, the
// merge either completes or stops with the master's bytes untouched; and when the master is
// well formed (markers, words strictly ascending, references whole and strictly ascending), the
// completed master is exactly the union of the old entries and the run's. Each input is merged
// a second time behind an entry of "a" with so many references that the input's middle stands
// at the edge of the merge's 32,761-byte entry buffer.
#include "builder/merge.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builder/file_word.h"
#include "concordance/reader.h"
#include "fuzz_support.h"
#include "scanner/scanner.h"
#include "settings/settings.h"

namespace {

using zd::concordance::kEntryMarker;

constexpr char kMaster[] = "MASTER.CON";

// A reference as book << 16 | chapter << 8 | verse: ordered as the file orders them. Each
// word's references are kept sorted without repeats.
using Reference = std::uint32_t;
using Concordance = std::map<std::string, std::vector<Reference>>;

ZD_FUZZ_HARNESS Reference Pack(std::uint8_t book, std::uint8_t chapter, std::uint8_t verse) {
    return static_cast<Reference>(book) << 16 | static_cast<Reference>(chapter) << 8 | verse;
}

ZD_FUZZ_HARNESS void AddReference(std::vector<Reference>& refs, Reference ref) {
    auto at = std::lower_bound(refs.begin(), refs.end(), ref);
    if (at == refs.end() || *at != ref) refs.insert(at, ref);
}

struct RunRecord {
    std::string_view word;
    std::array<std::uint8_t, 3> ref;
};

// Words at both ends of the order, a prefix of another, the longest a record holds, and
// repeats of one verse, which the merge must fold into one reference.
constexpr RunRecord kRun[] = {
    {"lord", {1, 1, 1}},  {"god", {1, 1, 1}},      {"a", {1, 1, 2}},
    {"lord", {1, 1, 1}},  {"lord", {2, 3, 4}},     {"zeal", {66, 22, 21}},
    {"and", {1, 1, 1}},   {"lordship", {1, 1, 1}}, {"beginningbeginni", {1, 1, 1}},
    {"o'er", {19, 4, 5}}, {"the", {1, 2, 3}},      {"the", {1, 1, 1}},
};

std::string RunBytes() {
    std::string bytes;
    for (const RunRecord& record : kRun) {
        std::string field(zd::scanner::kWordFieldSize, '\0');
        field.replace(0, record.word.size(), record.word);
        bytes += field;
        for (std::uint8_t b : record.ref) bytes.push_back(static_cast<char>(b));
    }
    return bytes;
}

// The master as a concordance when it is well formed in the strictest sense, else nothing.
ZD_FUZZ_HARNESS std::optional<Concordance> ParseStrict(std::string_view bytes) {
    Concordance result;
    std::string previous;
    std::size_t at = 0;
    auto byte = [bytes](std::size_t i) { return zd::fuzz::ByteAt(bytes, i); };
    while (at < bytes.size()) {
        if (byte(at++) != kEntryMarker) return std::nullopt;
        std::string word;
        while (at < bytes.size() && byte(at) != zd::concordance::kWordEnd) {
            if (byte(at) == 0 || byte(at) == kEntryMarker) return std::nullopt;
            word.push_back(bytes[at++]);
        }
        if (at == bytes.size() || word.empty()) return std::nullopt;
        ++at;  // the 254
        if (!result.empty() && zd::concordance::CompareWords(previous, word) >= 0)
            return std::nullopt;
        std::vector<Reference>& refs = result[word];
        while (at < bytes.size() && byte(at) != kEntryMarker) {
            if (at + 3 > bytes.size()) return std::nullopt;
            for (std::size_t i = at; i < at + 3; ++i) {
                if (byte(i) == 0 || byte(i) >= zd::concordance::kWordEnd) return std::nullopt;
            }
            Reference ref = Pack(byte(at), byte(at + 1), byte(at + 2));
            if (!refs.empty() && refs.back() >= ref) return std::nullopt;
            refs.push_back(ref);
            at += 3;
        }
        if (refs.empty()) return std::nullopt;
        previous = word;
    }
    return result;
}

ZD_FUZZ_HARNESS std::string Serialise(const Concordance& concordance) {
    std::string bytes;
    for (const auto& [word, refs] : concordance) {
        bytes.push_back(static_cast<char>(kEntryMarker));
        bytes += word;
        bytes.push_back(static_cast<char>(zd::concordance::kWordEnd));
        for (Reference ref : refs) {
            bytes.push_back(static_cast<char>(ref >> 16));
            bytes.push_back(static_cast<char>(ref >> 8 & 0xff));
            bytes.push_back(static_cast<char>(ref & 0xff));
        }
    }
    return bytes;
}

// "a" with references of book 2 in ascending order (the run adds one of book 1 in front), up
// to where the input's middle meets the end of the entry buffer.
ZD_FUZZ_HARNESS std::string BehindLargeEntry(std::string_view input) {
    const std::size_t head = 3;  // 255, "a", 254
    if (input.size() / 2 + head + 3 > zd::concordance::kEntryBufferSize) return {};
    std::size_t count = (zd::concordance::kEntryBufferSize - input.size() / 2 - head) / 3;
    std::string bytes(head + 3 * count, '\0');
    bytes[0] = '\xff';
    bytes[1] = 'a';
    bytes[2] = '\xfe';
    for (std::size_t k = 0; k < count; ++k) {
        bytes[head + 3 * k] = 2;
        bytes[head + 3 * k + 1] = static_cast<char>(1 + k / 253);
        bytes[head + 3 * k + 2] = static_cast<char>(1 + k % 253);
    }
    bytes.append(input);
    return bytes;
}

void CheckMerge(std::string_view master) {
    const std::size_t size = master.size();
    zd::fuzz::StartInput();
    // An empty input stands for a build that has no master yet.
    if (size > 0) zd::fuzz::WriteFile(kMaster, master);
    static const std::string run = RunBytes();
    zd::fuzz::WriteFile(std::string(zd::scanner::kTempCordName), run);

    bool completed = false;
    try {
        zd::builder::MergeLog log;  // a fresh run for every input
        zd::platform::EndOn(zd::builder::MergeBook(std::string(kMaster), log));
        completed = true;
    } catch (const zd::platform::ProgramExit&) {
    }
    std::string after = zd::fuzz::ReadFile(kMaster);
    if (!completed) {
        // One run, so a stop leaves the master as it was.
        ZD_FUZZ_CHECK(after == master);
        ZD_FUZZ_CHECK(zd::fuzz::Exists(kMaster) == (size > 0));
        return;
    }
    if (std::optional<Concordance> expected = ParseStrict(master)) {
        for (const RunRecord& record : kRun) {
            AddReference((*expected)[std::string(record.word)],
                         Pack(record.ref[0], record.ref[1], record.ref[2]));
        }
        ZD_FUZZ_CHECK(after == Serialise(*expected));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view master = zd::fuzz::AsText(data, size);
    CheckMerge(master);
    if (std::string large = BehindLargeEntry(master); !large.empty()) CheckMerge(large);
    return 0;
}

// A merge of a small fixed run into an arbitrary master file. Whatever the master holds, the
// merge either completes or stops with the master's bytes untouched; and when the master is
// well formed (markers, words strictly ascending, references whole and strictly ascending), the
// completed master is exactly the union of the old entries and the run's.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "builder/concordance_file.h"
#include "builder/file_word.h"
#include "builder/merge.h"
#include "fuzz_support.h"
#include "scanner/scanner.h"
#include "settings/settings.h"

namespace {

constexpr char kMaster[] = "MASTER.CON";

using Reference = std::array<std::uint8_t, 3>;
using Concordance = std::map<std::string, std::set<Reference>>;

struct RunRecord {
    std::string_view word;
    Reference ref;
};

// Words at both ends of the order, a prefix of another, the longest a record holds, and
// repeats of one verse, which the merge must fold into one reference.
constexpr RunRecord kRun[] = {
    {"lord", {1, 1, 1}},   {"god", {1, 1, 1}},          {"a", {1, 1, 2}},
    {"lord", {1, 1, 1}},   {"lord", {2, 3, 4}},         {"zeal", {66, 22, 21}},
    {"and", {1, 1, 1}},    {"lordship", {1, 1, 1}},     {"beginningbeginni", {1, 1, 1}},
    {"o'er", {19, 4, 5}},  {"the", {1, 2, 3}},          {"the", {1, 1, 1}},
};

std::string RunBytes() {
    std::string bytes;
    for (const RunRecord& record : kRun) {
        std::string field(zd::kWordFieldSize, '\0');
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
        if (byte(at++) != zd::kEntryMarker) return std::nullopt;
        std::string word;
        while (at < bytes.size() && byte(at) != zd::kWordEnd) {
            if (byte(at) == 0 || byte(at) == zd::kEntryMarker) return std::nullopt;
            word.push_back(bytes[at++]);
        }
        if (at == bytes.size() || word.empty()) return std::nullopt;
        ++at;  // the 254
        if (!result.empty() && zd::CompareWords(previous, word) >= 0) return std::nullopt;
        std::set<Reference>& refs = result[word];
        std::optional<Reference> last;
        while (at < bytes.size() && byte(at) != zd::kEntryMarker) {
            if (at + 3 > bytes.size()) return std::nullopt;
            Reference ref{byte(at), byte(at + 1), byte(at + 2)};
            for (std::uint8_t b : ref) {
                if (b == 0 || b >= zd::kWordEnd) return std::nullopt;
            }
            if (last && !(*last < ref)) return std::nullopt;
            refs.insert(ref);
            last = ref;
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
        bytes.push_back(static_cast<char>(zd::kEntryMarker));
        bytes += word;
        bytes.push_back(static_cast<char>(zd::kWordEnd));
        for (const Reference& ref : refs) bytes.append(reinterpret_cast<const char*>(ref.data()), 3);
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zd::fuzz::StartInput();
    zd::Settings = zd::SettingsRecord{};
    zd::Settings.ConcordanceName = kMaster;
    std::string_view master = zd::fuzz::AsText(data, size);
    // An empty input stands for a build that has no master yet.
    if (size > 0) zd::fuzz::WriteFile(kMaster, master);
    static const std::string run = RunBytes();
    zd::fuzz::WriteFile(std::string(zd::kTempCordName), run);

    bool completed = false;
    try {
        zd::MergeBook();
        completed = true;
    } catch (const zd::fuzz::Stopped&) {
    }
    std::string after = zd::fuzz::ReadFile(kMaster);
    if (!completed) {
        // One run, so a stop leaves the master as it was.
        ZD_FUZZ_CHECK(after == master);
        ZD_FUZZ_CHECK(zd::fuzz::Exists(kMaster) == (size > 0));
        return 0;
    }
    if (std::optional<Concordance> expected = ParseStrict(master)) {
        for (const RunRecord& record : kRun) (*expected)[std::string(record.word)].insert(record.ref);
        ZD_FUZZ_CHECK(after == Serialise(*expected));
    }
    return 0;
}

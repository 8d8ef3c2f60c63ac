// The Strong's readers over arbitrary bytes: the input is split at "\n%%\n" into a Hebrew
// lexicon file, a Greek lexicon database file, a marks line, a number as typed and what a SWORD
// look-up's child process sent back (its first byte says how the child ended); the Hebrew
// file's bytes are also read as a SWORD lexicon's entry, alone and as the child sends it. Each
// reader either finds entries or says why not in one line naming the module; a marks line read
// and written again reads the same; every number parsed spells a word that spells it back.
// (libsword itself is not run here: zdfind runs it in a child process, whose output is fuzzed.)
#include "strongs/lexicon.h"

#include <csignal>
#include <cstdint>
#include <map>
#include <string>

#include "fuzz_support.h"
#include "strongs/marks.h"
#include "strongs/number.h"
#include "strongs/sword_lexicon.h"

namespace {

// The judged look-up keeps its promises: entries only of the keys asked, a problem exactly when it
// failed, in one line naming the module.
void CheckJudged(zd::strongs::SwordLexicon result,
                 const std::map<zd::strongs::Number, zd::strongs::LexiconEntry>& found,
                 const std::string& problem,
                 const std::map<std::string, zd::strongs::Number>& of_key) {
    for (const auto& [number, entry] : found) {
        ZD_FUZZ_CHECK(number.language == 'G' && !entry.lemma.empty());
        bool asked = false;
        for (const auto& [key, n] : of_key) asked = asked || n == number;
        ZD_FUZZ_CHECK(asked);
    }
    if (result == zd::strongs::SwordLexicon::kFailed) {
        ZD_FUZZ_CHECK(problem.find("StrongsGreek") != std::string::npos);
        ZD_FUZZ_CHECK(problem.find('\n') == std::string::npos);
    } else if (result == zd::strongs::SwordLexicon::kRead) {
        ZD_FUZZ_CHECK(problem.empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zd::fuzz::StartInput();
    auto parts = zd::fuzz::SplitParts(zd::fuzz::AsText(data, size), 5);
    zd::fuzz::WriteFile("h.xml", parts[0]);
    zd::fuzz::WriteFile("g.sqlite", parts[1]);
    const std::vector<zd::strongs::Number> asked = {{'H', 1}, {'H', 7225}, {'G', 26}, {'G', 1}};
    std::string problem;
    auto hebrew = zd::strongs::ReadHebrewLexicon("h.xml", asked, problem);
    ZD_FUZZ_CHECK(hebrew.size() <= 2);
    problem.clear();
    auto greek = zd::strongs::ReadGreekLexicon("g.sqlite", asked, problem);
    ZD_FUZZ_CHECK(greek.size() <= 2);
    zd::strongs::LexiconEntry entry;
    if (zd::strongs::ParseSwordEntry(std::string(parts[0]), {'G', 26}, entry)) {
        ZD_FUZZ_CHECK(!entry.lemma.empty());
    }

    // The entry as the child sends it, for G26 and for entry 1: read back as the parser reads it.
    const std::map<std::string, zd::strongs::Number> of_key = {{"00026", {'G', 26}}};
    const std::string sent(parts[0].substr(0, parts[0].find('\0')));
    zd::strongs::LexiconEntry alone;
    const bool readable = zd::strongs::ParseSwordEntry(sent, {'G', 26}, alone);
    std::string records;
    zd::strongs::AppendSwordRecord(records, "00026", sent.c_str());
    zd::strongs::AppendSwordRecord(records, "00001", sent.c_str());
    std::map<zd::strongs::Number, zd::strongs::LexiconEntry> found;
    problem.clear();
    auto judged = zd::strongs::JudgeSwordLookUp('G', of_key, true, records, 0, found, problem);
    CheckJudged(judged, found, problem, of_key);
    ZD_FUZZ_CHECK(judged == (readable ? zd::strongs::SwordLexicon::kRead
                                      : zd::strongs::SwordLexicon::kFailed));
    ZD_FUZZ_CHECK(found.size() == (readable ? 1u : 0u));
    if (readable) ZD_FUZZ_CHECK(found.begin()->second.definition == alone.definition);

    // Whatever else the child may have sent, however it ended.
    if (!parts[4].empty()) {
        const int endings[] = {0, 1 << 8, SIGSEGV, SIGALRM};
        const int status = endings[zd::fuzz::ByteAt(parts[4], 0) % 4];
        found.clear();
        problem.clear();
        judged =
            zd::strongs::JudgeSwordLookUp('G', of_key, (zd::fuzz::ByteAt(parts[4], 0) & 4) != 0,
                                          parts[4].substr(1), status, found, problem);
        CheckJudged(judged, found, problem, of_key);
    }

    std::vector<zd::strongs::Mark> marks = zd::strongs::ParseMarksLine(parts[2]);
    std::string line = zd::strongs::MarksLine(marks);
    ZD_FUZZ_CHECK(zd::strongs::MarksLine(zd::strongs::ParseMarksLine(line)) == line);

    if (std::optional<zd::strongs::Number> n = zd::strongs::ParseNumber(parts[3], true)) {
        ZD_FUZZ_CHECK(zd::strongs::FromWord(zd::strongs::Word(*n)) == n);
    }
    if (std::optional<zd::strongs::Number> n = zd::strongs::FromWord(parts[3])) {
        ZD_FUZZ_CHECK(zd::strongs::Word(*n) == parts[3]);
    }
    return 0;
}

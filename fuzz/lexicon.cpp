// The Strong's readers over arbitrary bytes: the input is split at "\n%%\n" into a Hebrew
// lexicon file, a Greek lexicon database file, a marks line and a number as typed, and the
// Hebrew file's bytes are also read as a SWORD lexicon's entry. Each reader either finds
// entries or says why not; a marks line read and written again reads the same;
// every number parsed spells a word that spells it back.
#include "strongs/lexicon.h"

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "strongs/marks.h"
#include "strongs/number.h"
#include "strongs/sword_lexicon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zd::fuzz::StartInput();
    auto parts = zd::fuzz::SplitParts(zd::fuzz::AsText(data, size), 4);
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

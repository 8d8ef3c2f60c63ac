// zdfind over arbitrary master files. Its checked reader must give the same entries and the
// same damage from memory and from the file through buffers of several sizes; for a file it
// accepts whole, the same entries as the builder's ReadEntry; a search that stops early must
// find what a reading of every entry finds; and every entry it hands over can be dumped.
// The input's bytes are also read as a book text for the verse texts of --text and walked
// verse by verse two ways, and read as references and book ranges.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "concordance/reader.h"
#include "finder/folder.h"
#include "finder/match/matcher.h"
#include "finder/print/labels.h"
#include "finder/query/books.h"
#include "finder/query/terms.h"
#include "finder/search/search.h"
#include "finder/search/verse_walk.h"
#include "fuzz_support.h"
#include "platform/block_reader.h"
#include "platform/file.h"
#include "platform/process.h"
#include "settings/exclude.h"
#include "settings/settings.h"

namespace {

using zd::concordance::ConcordanceEntry;
using zd::concordance::ReadStatus;

namespace find = zd::finder;

constexpr char kMaster[] = "MASTER.CON";

struct Outcome {
    std::vector<ConcordanceEntry> entries;
    ReadStatus status = ReadStatus::kEnd;
    zd::concordance::Damage damage;
};

template <typename Source>
Outcome ReadAll(Source& source) {
    Outcome outcome;
    zd::concordance::EntryReader<Source> reader(source);
    ConcordanceEntry entry;
    while ((outcome.status = reader.Next(entry)) == ReadStatus::kEntry) {
        outcome.entries.push_back(entry);
    }
    outcome.damage = reader.damage();
    return outcome;
}

ZD_FUZZ_HARNESS void CheckSame(const Outcome& a, const Outcome& b) {
    ZD_FUZZ_CHECK(a.status == b.status);
    ZD_FUZZ_CHECK(a.entries.size() == b.entries.size());
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        ZD_FUZZ_CHECK(a.entries[i].word == b.entries[i].word);
        ZD_FUZZ_CHECK(a.entries[i].references == b.entries[i].references);
    }
    if (a.status == ReadStatus::kDamaged) {
        ZD_FUZZ_CHECK(a.damage.offset == b.damage.offset);
        ZD_FUZZ_CHECK(a.damage.reason == b.damage.reason);
    }
}

// ReadEntry over a file zdfind accepts: the same entries, then the end.
void CheckAgainstReadEntry(std::string_view bytes, const Outcome& accepted) {
    zd::platform::MemoryReader source(bytes);
    ConcordanceEntry entry;
    for (const ConcordanceEntry& want : accepted.entries) {
        ZD_FUZZ_CHECK(zd::concordance::ReadEntry(source, entry) ==
                      zd::concordance::EntryStatus::kEntry);
        ZD_FUZZ_CHECK(entry.word == want.word && entry.references == want.references);
    }
    ZD_FUZZ_CHECK(zd::concordance::ReadEntry(source, entry) == zd::concordance::EntryStatus::kEnd);
}

// A search that stops reading early finds what matching every entry read finds: all or any of
// the terms, less the --not terms. On a damaged file, a search that ends without meeting the
// damage found it all before it.
void CheckSearches(std::string_view bytes, const Outcome& read) {
    struct Case {
        std::vector<const char*> words, not_words;
        bool any;
    } cases[] = {
        {{"lord"}, {}, false},       {{"god*"}, {}, false},    {{"the", "lord"}, {}, false},
        {{"a*", "b*"}, {}, true},    {{"Abide's"}, {}, false}, {{"*ness", "l?rd"}, {}, true},
        {{"god*"}, {"good"}, false}, {{"z*"}, {"zz*"}, false},
    };
    const zd::settings::ExcludeList
        excluded;  // none: no term becomes a phrase read from book texts
    for (const Case& c : cases) {
        auto make = [&](const std::vector<const char*>& arguments) {
            std::vector<find::Term> terms;
            for (const char* argument : arguments) {
                find::Term term;
                std::string problem;
                ZD_FUZZ_CHECK(find::MakeTerm(argument, false, nullptr, excluded, term, problem));
                terms.push_back(std::move(term));
            }
            return terms;
        };
        std::vector<find::Term> terms = make(c.words), not_terms = make(c.not_words);
        zd::platform::MemoryReader source(bytes);
        zd::concordance::EntryReader<zd::platform::MemoryReader> reader(source);
        find::SearchResult result =
            find::Search(reader, terms, not_terms, find::Combination{c.any, &excluded}, {});
        if (read.status == ReadStatus::kEnd) ZD_FUZZ_CHECK(result.status == ReadStatus::kEnd);
        if (result.status != ReadStatus::kEnd) continue;

        // Every entry read, every match kept.
        auto verses_of = [&](const find::Term& term) {
            std::vector<find::Verse> verses;
            for (const auto& entry : read.entries) {
                if (term.matcher->Matches(entry.word)) find::AppendVerses(entry.references, verses);
            }
            find::Normalise(verses);
            return verses;
        };
        std::vector<find::Verse> expected, left_out;
        for (std::size_t t = 0; t < terms.size(); ++t) {
            std::vector<find::Verse> verses = verses_of(terms[t]);
            expected = t == 0  ? verses
                       : c.any ? find::Union(expected, verses)
                               : find::Intersect(expected, verses);
        }
        for (const find::Term& term : not_terms) left_out = find::Union(left_out, verses_of(term));
        ZD_FUZZ_CHECK(result.verses == find::Difference(expected, left_out));
    }
}

void CheckVerseTexts(std::string_view bytes) {
    std::vector<find::VerseText> wanted;
    for (std::uint8_t chapter : {1, 3, 119}) {
        for (std::uint8_t verse : {1, 16, 176}) wanted.push_back({chapter, verse, {}, false});
    }
    zd::platform::MemoryReader source(bytes);
    find::CollectVerseTexts(source, wanted);
    for (const find::VerseText& text : wanted) {
        if (!text.found) continue;
        ZD_FUZZ_CHECK(text.text.empty() || (text.text.front() != ' ' && text.text.back() != ' '));
        ZD_FUZZ_CHECK(text.text.find("  ") == std::string::npos);
    }
}

// The verse walk reads plain markers from the block and others byte by byte; through a block of
// one byte every marker takes the byte path, so both walks must give the same verses.
struct Walked {
    std::uint8_t chapter, verse;
    std::string text;
    bool operator==(const Walked&) const = default;
};

template <typename Source>
std::vector<Walked> Walk(Source& source) {
    std::vector<Walked> verses;
    find::ForEachVerse(
        source, [](std::uint8_t, std::uint8_t) { return true; },
        [&](std::uint8_t chapter, std::uint8_t verse, std::string_view text) {
            verses.push_back({chapter, verse, std::string(text)});
            return true;
        });
    return verses;
}

void CheckVerseWalk(std::string_view bytes) {
    zd::platform::MemoryReader memory(bytes);
    std::vector<Walked> from_memory = Walk(memory);
    zd::platform::File file;
    ZD_FUZZ_CHECK(file.OpenRead(kMaster) == 0);
    zd::platform::BlockReader bytewise(file, 1);
    ZD_FUZZ_CHECK(Walk(bytewise) == from_memory);
    file.Close();
}

// References and ranges from any text: a result or a refusal, never a crash.
void CheckReferences(std::string_view bytes) {
    find::BookNames names;
    std::vector<find::Reference> references;
    std::string problem;
    std::string text(bytes.substr(0, 256));
    if (find::ParseReferences({text}, names, references, problem)) {
        for (const find::Reference& ref : references) {
            ZD_FUZZ_CHECK(ref.book >= 1 && ref.book <= find::BookList.BookCount);
            ZD_FUZZ_CHECK(ref.from_chapter >= 1 && ref.from_verse >= 1);
        }
    } else {
        ZD_FUZZ_CHECK(!problem.empty());
    }
    find::BookSet set;
    problem.clear();
    if (!find::ParseRanges({text}, names, set, problem)) ZD_FUZZ_CHECK(!problem.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zd::fuzz::StartInput();
    find::Settings = zd::settings::SettingsRecord{};
    find::BookList = zd::settings::BookListRecord{};
    find::Settings.Dir = "";
    zd::platform::EndOn(
        zd::settings::ReadBookList(find::Settings,
                                   find::BookList));  // the built-in books: no "ConBooks.txt" here
    std::string_view bytes = zd::fuzz::AsText(data, size);
    zd::fuzz::WriteFile(kMaster, bytes);

    zd::platform::MemoryReader memory(bytes);
    Outcome outcome = ReadAll(memory);
    for (std::size_t buffer : {std::size_t{1}, std::size_t{7}, std::size_t{64 * 1024}}) {
        zd::platform::File file;
        ZD_FUZZ_CHECK(file.OpenRead(kMaster) == 0);
        zd::platform::BlockReader source(file, buffer);
        CheckSame(outcome, ReadAll(source));
        file.Close();
    }
    for (const auto& entry : outcome.entries) {
        std::string line = find::DumpLine(entry);
        ZD_FUZZ_CHECK(line.find('\n') == std::string::npos);
    }
    if (outcome.status == ReadStatus::kEnd) CheckAgainstReadEntry(bytes, outcome);
    CheckSearches(bytes, outcome);
    CheckVerseTexts(bytes);
    CheckVerseWalk(bytes);
    CheckReferences(bytes);
    return 0;
}

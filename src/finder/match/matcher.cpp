/*
 * Puts each form of query behind one interface that answers whether a word matches and whether the
 * pass is already beyond every match. The factories move their query, pattern or stem into a
 * matcher, which hands each word to the query test, the glob walk, the compiled expression or the
 * stemmer. Only a word or prefix query can end a pass early, and that relies on words arriving in
 * CompareWords order.
 */
#include "finder/match/matcher.h"

#include "concordance/layout.h"
#include "finder/match/forms.h"
#include "finder/match/pattern.h"

namespace zd::finder {

bool Matches(const Query& query, std::string_view word) {
    return query.prefix ? word.starts_with(query.word) : word == query.word;
}

// For the prefix "lov", "love" sorts behind it but still begins with it, so reading goes on; "low"
// ends it.
bool PassedBy(const Query& query, std::string_view word) {
    // The words that begin with a prefix stand together, right behind the prefix itself.
    return concordance::CompareWords(word, query.word) > 0 &&
           !(query.prefix && word.starts_with(query.word));
}

namespace {

class QueryMatcher final : public WordMatcher {
  public:
    explicit QueryMatcher(Query query) : query_(std::move(query)) {}
    // The qualifier is needed because this member hides the free function of the same name.
    bool Matches(std::string_view word) const override { return finder::Matches(query_, word); }
    bool PassedBy(std::string_view word) const override { return finder::PassedBy(query_, word); }

  private:
    Query query_;
};

class GlobMatcher final : public WordMatcher {
  public:
    explicit GlobMatcher(std::string pattern) : pattern_(std::move(pattern)) {}
    bool Matches(std::string_view word) const override { return GlobMatches(pattern_, word); }
    bool PassedBy(std::string_view) const override { return false; }

  private:
    std::string pattern_;
};

class RegexMatcher final : public WordMatcher {
  public:
    explicit RegexMatcher(WordRegex regex) : regex_(std::move(regex)) {}
    // This can throw PatternTooCostly when the expression runs past its limits.
    bool Matches(std::string_view word) const override { return regex_.Matches(word); }
    bool PassedBy(std::string_view) const override { return false; }

  private:
    WordRegex regex_;
};

class FormsMatcher final : public WordMatcher {
  public:
    FormsMatcher(Stemmer& stemmer, std::string stem) : stemmer_(stemmer), stem_(std::move(stem)) {}
    // A const method may call the non-const IsForm because the stemmer is held by reference.
    bool Matches(std::string_view word) const override { return stemmer_.IsForm(word, stem_); }
    bool PassedBy(std::string_view) const override { return false; }

  private:
    Stemmer& stemmer_;  // the run's, opened once for every term
    std::string stem_;
};

}  // namespace

std::unique_ptr<WordMatcher> MatchQuery(Query query) {
    return std::make_unique<QueryMatcher>(std::move(query));
}

std::unique_ptr<WordMatcher> MatchWord(std::string word) {
    Query query;
    query.word = std::move(word);
    return MatchQuery(std::move(query));
}

std::unique_ptr<WordMatcher> MatchGlob(std::string pattern) {
    return std::make_unique<GlobMatcher>(std::move(pattern));
}

std::unique_ptr<WordMatcher> MatchRegex(std::string_view pattern, std::string& problem) {
    WordRegex regex;
    // Compiling comes first because an uncompiled WordRegex would silently match nothing.
    if (!regex.Compile(pattern, problem)) return nullptr;
    return std::make_unique<RegexMatcher>(std::move(regex));
}

std::unique_ptr<WordMatcher> MatchForms(Stemmer& stemmer, std::string stem) {
    return std::make_unique<FormsMatcher>(stemmer, std::move(stem));
}

}  // namespace zd::finder

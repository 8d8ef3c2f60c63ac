// Patterns over the word list: shell-style wildcards and regular expressions.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zd::finder {

// True when `word` matches `pattern` as a whole: '*' any run of bytes (none included), '?' one
// byte, every other byte itself.
bool GlobMatches(std::string_view pattern, std::string_view word);

// True when `text` holds '*' or '?' anywhere but as a single trailing '*' (a plain prefix).
bool IsWildcardPattern(std::string_view text);

// A pattern that cannot be answered within its bounds: the match needs more backtracking, depth
// or memory than a word may take, or the word list more time than a pattern may take. Thrown out
// of the search, so that no answer is ever "no word matches" when the truth is "not known".
class PatternTooCostly : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A regular expression (PCRE2, compiled once and JIT-compiled where the machine allows), found
// anywhere in a word unless anchored with ^ and $; case does not matter. Each match is bounded
// (PCRE2's match, depth and heap limits) and so is the time one pattern takes over the whole
// word list (kPatternSeconds): past either, Matches throws PatternTooCostly.
class WordRegex {
  public:
    static constexpr double kPatternSeconds = 0.5;

    // False with `problem` set (the message and the offset) when `pattern` does not compile.
    bool Compile(std::string_view pattern, std::string& problem);
    bool Matches(std::string_view word) const;
    WordRegex();
    ~WordRegex();
    WordRegex(WordRegex&&) noexcept;
    WordRegex& operator=(WordRegex&&) noexcept;

  private:
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
};

}  // namespace zd::finder

// Patterns over the word list: shell-style wildcards and regular expressions.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace zd::finder {

// True when `word` matches `pattern` as a whole: '*' any run of bytes (none included), '?' one
// byte, every other byte itself.
bool GlobMatches(std::string_view pattern, std::string_view word);

// True when `text` holds '*' or '?' anywhere but as a single trailing '*' (a plain prefix).
bool IsWildcardPattern(std::string_view text);

// A regular expression (PCRE2, compiled once and JIT-compiled where the machine allows), found
// anywhere in a word unless anchored with ^ and $; case does not matter.
class WordRegex {
  public:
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

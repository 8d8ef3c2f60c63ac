#include "finder/match/pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace zd::finder {

bool GlobMatches(std::string_view pattern, std::string_view word) {
    // The classic backtracking walk: on a mismatch, let the last '*' take one more byte.
    std::size_t p = 0, w = 0, star = std::string_view::npos, star_w = 0;
    while (w < word.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == word[w])) {
            ++p;
            ++w;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_w = w;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            w = ++star_w;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool IsWildcardPattern(std::string_view text) {
    std::size_t last = text.find_last_of("*?");
    if (last == std::string_view::npos) return false;
    if (last + 1 == text.size() && text[last] == '*') {
        std::string_view before = text.substr(0, last);
        return before.find_first_of("*?") != std::string_view::npos;
    }
    return true;
}

struct WordRegex::Compiled {
    pcre2_code* code = nullptr;
    pcre2_match_data* match = nullptr;
    ~Compiled() {
        if (match != nullptr) pcre2_match_data_free(match);
        if (code != nullptr) pcre2_code_free(code);
    }
};

WordRegex::WordRegex() = default;
WordRegex::~WordRegex() = default;
WordRegex::WordRegex(WordRegex&&) noexcept = default;
WordRegex& WordRegex::operator=(WordRegex&&) noexcept = default;

bool WordRegex::Compile(std::string_view pattern, std::string& problem) {
    auto compiled = std::make_unique<Compiled>();
    int error = 0;
    PCRE2_SIZE offset = 0;
    compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   PCRE2_CASELESS, &error, &offset, nullptr);
    if (compiled->code == nullptr) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, sizeof message);
        problem = "--regex \"" + std::string(pattern) +
                  "\": " + reinterpret_cast<const char*>(message) + " at offset " +
                  std::to_string(offset);
        return false;
    }
    // Without JIT (some machines forbid it) the interpreter gives the same matches, slower.
    pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE);
    compiled->match = pcre2_match_data_create_from_pattern(compiled->code, nullptr);
    compiled_ = std::move(compiled);
    return true;
}

bool WordRegex::Matches(std::string_view word) const {
    if (!compiled_) return false;
    int rc = pcre2_match(compiled_->code, reinterpret_cast<PCRE2_SPTR>(word.data()), word.size(), 0,
                         0, compiled_->match, nullptr);
    return rc >= 0;
}

}  // namespace zd::finder

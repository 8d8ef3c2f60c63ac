#include "finder/match/pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <chrono>
#include <cstdint>
#include <new>
#include <optional>
#include <string>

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

namespace {

// A word is at most a few dozen bytes: an honest pattern needs a few thousand steps on it, and
// these bounds only stop the ones that backtrack without end (nested quantifiers).
constexpr std::uint32_t kMatchLimit = 1'000'000;  // backtracking steps for one word
constexpr std::uint32_t kDepthLimit = 10'000;     // nested backtracking points
constexpr std::uint32_t kHeapLimitKib = 16'384;   // the interpreter's backtracking memory
// The clock is asked once every so many words; a word's match is bounded by the limits above.
constexpr unsigned kWordsPerClock = 64;

std::string Shown(std::string_view word) {
    return word.size() <= 40 ? std::string(word) : std::string(word.substr(0, 40)) + "...";
}

}  // namespace

struct WordRegex::Compiled {
    std::string pattern;
    pcre2_code* code = nullptr;
    pcre2_match_data* match = nullptr;
    pcre2_match_context* context = nullptr;
    // The pattern's time over the word list, from its first match.
    mutable std::optional<std::chrono::steady_clock::time_point> started;
    mutable unsigned words = 0;
    ~Compiled() {
        if (context != nullptr) pcre2_match_context_free(context);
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
    compiled->context = pcre2_match_context_create(nullptr);
    if (compiled->match == nullptr || compiled->context == nullptr) throw std::bad_alloc();
    pcre2_set_match_limit(compiled->context, kMatchLimit);
    pcre2_set_depth_limit(compiled->context, kDepthLimit);
    pcre2_set_heap_limit(compiled->context, kHeapLimitKib);
    compiled->pattern = pattern;
    compiled_ = std::move(compiled);
    return true;
}

bool WordRegex::Matches(std::string_view word) const {
    if (!compiled_) return false;
    const Compiled& c = *compiled_;
    if (c.words++ % kWordsPerClock == 0) {
        const auto now = std::chrono::steady_clock::now();
        if (!c.started) c.started = now;
        if (now - *c.started > std::chrono::duration<double>(kPatternSeconds)) {
            throw PatternTooCostly("--regex \"" + c.pattern + "\": the word list took more than " +
                                   std::to_string(kPatternSeconds).substr(0, 3) +
                                   " s; make the pattern simpler");
        }
    }
    int rc = pcre2_match(c.code, reinterpret_cast<PCRE2_SPTR>(word.data()), word.size(), 0, 0,
                         c.match, c.context);
    if (rc >= 0) return true;
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(rc, message, sizeof message);
    throw PatternTooCostly("--regex \"" + c.pattern + "\" on the word \"" + Shown(word) + "\": " +
                           reinterpret_cast<const char*>(message) + "; make the pattern simpler");
}

}  // namespace zd::finder

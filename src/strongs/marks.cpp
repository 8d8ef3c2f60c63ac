/*
 * Numbers the words of a verse and turns the marks that tie them to Strong's numbers into a line
 * of text and back. Counting and locating follow one rule: a run of bytes between word-ending
 * bytes is a word once it holds a letter. So the n-th span of WordSpans is the word that
 * WordCounter counts as n over the same text. MarksLine gathers the ranges of equal numbers into
 * one part, and ParseMarksLine splits such parts into one Mark a range, dropping what it cannot
 * read.
 */
#include "strongs/marks.h"

#include <cstdint>

#include "booktext/words.h"

namespace zd::strongs {

// Both flags outlive the call, so a word cut between pieces counts once: "lo" then "ve" leaves the
// count at 1.
void WordCounter::Add(std::string_view text) {
    for (char c : text) {
        auto b = static_cast<std::uint8_t>(c);
        if (booktext::EndsWord(b)) {
            in_run_ = lettered_ = false;
            continue;
        }
        in_run_ = true;
        if (!lettered_ && booktext::IsLetter(b)) {
            lettered_ = true;
            ++count_;
        }
    }
}

// The end moves only on a letter or an apostrophe, so other bytes inside a word are covered once a
// later letter follows, while trailing ones stay out.
std::vector<WordSpan> WordSpans(std::string_view text) {
    std::vector<WordSpan> spans;
    bool lettered = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto b = static_cast<std::uint8_t>(text[i]);
        if (booktext::EndsWord(b)) {
            lettered = false;
            continue;
        }
        bool letter = booktext::IsLetter(b);
        if (letter && !lettered) {
            lettered = true;
            spans.push_back({i, i + 1});
        } else if (lettered && (letter || b == booktext::kApostrophe)) {
            spans.back().end = i + 1;
        }
    }
    return spans;
}

namespace {

// The decimal digits of `value` (not negative) behind `line`: a line is made for every verse,
// so without the strings of std::to_string.
void AppendDecimal(std::string& line, int value) {
    // Filled from the back, as the lowest digit comes first; the do loop gives 0 its one digit.
    char digits[12];
    char* at = digits + sizeof digits;
    auto v = static_cast<unsigned>(value);
    do {
        *--at = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    line.append(at, digits + sizeof digits);
}

}  // namespace

std::string MarksLine(const std::vector<Mark>& marks) {
    std::string line;
    // Which marks are written already: on the stack for any verse, on the heap past that.
    constexpr std::size_t kOnStack = 256;
    bool on_stack[kOnStack] = {};
    std::vector<bool> on_heap;
    if (marks.size() > kOnStack) on_heap.assign(marks.size(), false);
    auto done = [&](std::size_t i) { return marks.size() > kOnStack ? on_heap[i] : on_stack[i]; };
    auto set_done = [&](std::size_t i) {
        if (marks.size() > kOnStack) {
            on_heap[i] = true;
        } else {
            on_stack[i] = true;
        }
    };
    // Quadratic, but without a map: H7225 on 1-3, H430 on 4, H7225 on 6 gives "H7225=1-3,6
    // H430=4".
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (done(i)) continue;
        if (!line.empty()) line.push_back(' ');
        line.push_back(marks[i].number.language);
        AppendDecimal(line, marks[i].number.value);
        char joint = '=';
        // Starts at i itself, so the first range is written and marked done by the same code as
        // its repeats.
        for (std::size_t j = i; j < marks.size(); ++j) {
            if (done(j) || marks[j].number != marks[i].number) continue;
            set_done(j);
            line.push_back(joint);
            joint = ',';
            AppendDecimal(line, marks[j].first);
            if (marks[j].last != marks[j].first) {
                line.push_back('-');
                AppendDecimal(line, marks[j].last);
            }
        }
    }
    return line;
}

namespace {

// A whole number of 1 to 4 digits from the front of `s`, or 0.
int TakeWordNumber(std::string_view& s) {
    // Up to five digits are read, the fifth only to tell that the number is too long; on that
    // failure `s` is left as it was.
    int value = 0;
    std::size_t i = 0;
    while (i < s.size() && i < 5 && s[i] >= '0' && s[i] <= '9') value = value * 10 + (s[i++] - '0');
    if (i == 0 || i == 5) return 0;
    s.remove_prefix(i);
    return value;
}

}  // namespace

std::vector<Mark> ParseMarksLine(std::string_view line) {
    std::vector<Mark> marks;
    while (!line.empty()) {
        std::size_t blank = line.find(' ');
        std::string_view part = line.substr(0, blank);
        line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
        std::size_t eq = part.find('=');
        if (eq == std::string_view::npos) continue;
        std::optional<Number> n = ParseNumber(part.substr(0, eq));
        if (!n) continue;
        std::string_view ranges = part.substr(eq + 1);
        while (!ranges.empty()) {
            Mark m;
            m.number = *n;
            m.first = m.last = TakeWordNumber(ranges);
            if (m.first == 0) break;
            if (!ranges.empty() && ranges.front() == '-') {
                ranges.remove_prefix(1);
                m.last = TakeWordNumber(ranges);
                // Also catches an unreadable end, which comes back as 0 and so is below any first
                // word.
                if (m.last < m.first) break;
            }
            marks.push_back(m);
            // Ranges already taken stay when a later one is broken: "H430=4,x" still yields word
            // 4.
            if (ranges.empty()) break;
            if (ranges.front() != ',') break;
            ranges.remove_prefix(1);
        }
    }
    return marks;
}

}  // namespace zd::strongs

/*
 * Writes the concordance as plain text through the BookWriter calls. Begin must come first, since
 * it stores the plan and derives the line layout; then each word gives a heading and its verse
 * lines, and End adds the excluded words. Output is appended to the caller's string straight away,
 * so only the plan pointer, the layout and a flag for blank lines are kept between calls.
 */
#include "finder/print/book.h"

#include "concordance/layout.h"

namespace zd::finder {

const char* const kExcludedNote =
    "These words are on the exclusion list: the concordance has no entry for them, so their "
    "verses are not listed here (zdfind WORD still finds them in the book texts).";

std::string BookHeading(const WordCount& word) {
    return concordance::Printable(word.word) + " (" + std::to_string(word.verses) +
           (word.verses == 1 ? " verse)" : " verses)");
}

namespace {

// Words filled into lines of at most `width` columns, each line led by `indent`.
void Fill(const std::vector<std::string>& words, std::size_t width, std::string_view indent,
          std::string& out) {
    // `line` holds the indent too, so the width test counts it. With width 20 and a two-blank
    // indent, "These words are on" makes exactly 20 and stays; "the" would make 24 and starts a
    // new line.
    std::string line;
    for (const std::string& word : words) {
        std::string shown = concordance::Printable(word);
        // An empty line takes its word unchecked, so a word wider than `width` gets a line of its
        // own instead of being cut.
        if (!line.empty() && line.size() + 1 + shown.size() > width) {
            out += line;
            out += '\n';
            line.clear();
        }
        line += line.empty() ? std::string(indent) : std::string(" ");
        line += shown;
    }
    if (!line.empty()) {
        out += line;
        out += '\n';
    }
}

class TextBook : public BookWriter {
  public:
    void Begin(const BookPlan& plan, std::string&) override {
        // Only the address is kept: the plan must stay alive until End has returned.
        plan_ = &plan;
        // Two blanks in front of every line come out of the width.
        layout_ = MakeKwicLayout(plan.width > 2 ? plan.width - 2 : plan.width, plan.label_width);
    }
    void StartWord(const WordCount& word, const std::vector<std::uint32_t>&,
                   std::string& out) override {
        if (started_) out += '\n';
        started_ = true;
        out += BookHeading(word);
        out += '\n';
    }
    void Line(std::string_view label, std::string_view text, const std::vector<Span>& places,
              std::string& out) override {
        out += "  ";
        // `plain_` stays off, so no escape sequences get into the book.
        AppendKwicLine(out, label, text, places, 0, layout_, plain_);
        out += '\n';
    }
    void EndWord(std::string&) override {}
    void End(std::string& out) override {
        if (plan_->excluded.empty()) return;
        if (started_) out += '\n';
        out += "Not indexed (" + std::to_string(plan_->excluded.size()) + " words)\n";
        std::vector<std::string> note;
        // Cuts the note at its blanks so that Fill can wrap it; the last word finds no blank, is
        // taken whole and empties `rest`, which ends the loop.
        for (std::string_view rest = kExcludedNote; !rest.empty();) {
            std::size_t blank = rest.find(' ');
            note.emplace_back(rest.substr(0, blank));
            rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        }
        Fill(note, plan_->width, "  ", out);
        Fill(plan_->excluded, plan_->width, "  ", out);
    }

  private:
    const BookPlan* plan_ = nullptr;
    KwicLayout layout_;
    Colors plain_;
    bool started_ = false;
};

}  // namespace

std::unique_ptr<BookWriter> MakeTextBook() { return std::make_unique<TextBook>(); }

}  // namespace zd::finder

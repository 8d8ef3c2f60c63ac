// The book as one web page that needs nothing else: no script, no font, no image to fetch.
//
// Each word is a section with its anchor (id "w-WORD"), its heading and count, an inline SVG of
// its verses per book, and its lines as two preformatted columns side by side: the references,
// and the texts with the hit in one column. On a narrow screen the text column is shifted left
// so that the hits stay in view; printed, the sections flow as a book with a page per letter.
// Sections off the screen are not laid out (content-visibility), so the whole Bible's page
// stays quick to open.
#include <algorithm>
#include <cstdio>

#include "concordance/layout.h"
#include "finder/print/book.h"

namespace zd::finder {

namespace {

// `--b` is the number of columns before the hit, set by Begin. The min() shifts the texts left
// once 42% of their column is less than that: in a column 50ch wide with --b at 40ch the margin is
// 21 - 40 = -19ch, which puts the hit at 21ch. In a wide column the margin is 0. Print drops the
// shift.
const char* const kStyle =
    R"(:root{color-scheme:light dark;--hit:#b3261e;--bar:#2f6690;--ref:#2d7a46}
@media (prefers-color-scheme:dark){:root{--hit:#ff8a80;--bar:#8ab4f8;--ref:#81c995}}
body{font:16px/1.45 Georgia,"DejaVu Serif",serif;margin:0 auto;max-width:62em;padding:0 1em}
header h1{margin:.6em 0 .1em}
nav.az{position:sticky;top:0;z-index:1;background:Canvas;display:flex;flex-wrap:wrap;gap:.15em .55em;padding:.45em 0;border-bottom:1px solid #8886}
nav.az a{font-weight:bold;text-decoration:none;padding:0 .1em}
details.ix p{columns:10em;font-size:.9em}
details.ix a{display:block;text-decoration:none}
h2.letter{font-size:1.6em;margin:1.2em 0 .2em;border-bottom:2px solid #8886}
section.w{content-visibility:auto;contain-intrinsic-size:auto 12em}
section.w h3{margin:1em 0 .15em;font-size:1.1em;display:flex;align-items:center;gap:.6em;flex-wrap:wrap}
h3 small{font-weight:normal;opacity:.75}
svg.d{width:132px;height:20px}
svg.d path{stroke:var(--bar);stroke-width:1.6}
svg.d line{stroke:#8888;stroke-width:.5}
.k{display:flex;font:13px/1.4 "DejaVu Sans Mono",ui-monospace,monospace}
.k pre{margin:0;white-space:pre;font:inherit}
.k pre.r{flex:none;padding-right:1ch;color:var(--ref)}
.k pre.t{flex:1;min-width:0;overflow:hidden}
.k pre.t code{display:block;font:inherit;margin-left:min(0px,calc(42% - var(--b)))}
mark{background:none;color:var(--hit);font-weight:bold}
#excluded p.x{word-spacing:.4em}
footer{margin:2em 0;font-size:.85em;opacity:.75}
@media print{nav.az,details.ix{display:none}
body{max-width:none;font-size:10pt;padding:0}
section.w{content-visibility:visible}
h2.letter{break-before:page}
section.w h3{break-after:avoid}
.k{font-size:7.5pt}
.k pre.t code{margin-left:0}
mark{color:#000}
svg.d path{stroke:#000}
@page{margin:1.5cm}})";

// Text for HTML: & < > (and " in attributes) as entities; a byte that is not part of valid
// UTF-8 as the Latin-1 character it would be.
void AppendEscaped(std::string& out, std::string_view text) {
    // Control bytes, line ends among them, become blanks further down. A line end let through from
    // a verse would add a row to the text column and put it out of step with the references.
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto b = static_cast<unsigned char>(text[i]);
        switch (b) {
            case '&':
                out += "&amp;";
                continue;
            case '<':
                out += "&lt;";
                continue;
            case '>':
                out += "&gt;";
                continue;
            case '"':
                out += "&quot;";
                continue;
            default:
                break;
        }
        if (b < 0x80) {
            out += static_cast<char>(b < 32 ? ' ' : b);
            continue;
        }
        // The lead byte tells how many continuation bytes must follow; 0 marks a byte that cannot
        // lead a character.
        std::size_t more = (b & 0xE0) == 0xC0   ? 1
                           : (b & 0xF0) == 0xE0 ? 2
                           : (b & 0xF8) == 0xF0 ? 3
                                                : 0;
        // The whole character must lie within the text, so a lead byte cut off at the end counts
        // as invalid and nothing is read past the end.
        bool valid = more > 0 && i + more < text.size();
        for (std::size_t k = 1; valid && k <= more; ++k)
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (valid) {
            out.append(text.substr(i, more + 1));
            i += more;
        } else {
            // Only this one byte is used up, and the bytes behind it are judged afresh. 0xE9 on
            // its own gives "&#xE9;", six characters and the closing null, which fit the eight.
            char entity[8];
            std::snprintf(entity, sizeof entity, "&#x%X;", b);
            out += entity;
        }
    }
}

// An anchor name for any word: a-z and 0-9 as they are, any other byte as _XX.
std::string Anchor(std::string_view word) {
    // '_' is itself written as _5F, so two different words cannot share an id: "aaron's" gives
    // "w-aaron_27s". The index links and the sections both take their names from here and must go
    // on doing so.
    std::string id = "w-";
    for (char c : word) {
        auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) {
            id += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "_%02X", b);
            id += hex;
        }
    }
    return id;
}

// The letter a word is filed under: a to z, or '#' for anything else.
char Letter(std::string_view word) {
    // A capital first letter goes under '#' as well, since only a to z are compared.
    char c = word.empty() ? '#' : word[0];
    return c >= 'a' && c <= 'z' ? c : '#';
}

// Digits with a comma before each full group of three counted from the right: for 31102 the comma
// falls at i = 2, where three digits are left, giving "31,102".
std::string Grouped(std::uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Calls must run Begin, then StartWord, Line for each verse and EndWord per word, then End. Line
// only fills the two buffers; EndWord writes them out as the two columns. The plan is borrowed and
// must outlive End, and `letter_` is not reset, so one object writes one book.
class HtmlBook : public BookWriter {
  public:
    void Begin(const BookPlan& plan, std::string& out) override {
        plan_ = &plan;
        // The columns left for the verse text behind the reference and one blank, at least 20. The
        // layout call takes one column off for a label's blank, hence text + 1, and its label
        // width is 0 because references stand in a column of their own. Width 80 with labels of 10
        // gives 69 columns, 32 before the hit and 37 from it on.
        std::size_t text =
            plan.width > plan.label_width + 21 ? plan.width - plan.label_width - 1 : 20;
        layout_ = MakeKwicLayout(text + 1, 0);
        // A verse counts once for each listed word it holds, so this total may exceed the number
        // of verses.
        std::uint64_t references = 0;
        for (const WordCount& w : plan.words) references += w.verses;
        out +=
            "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"/>\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
            "<title>";
        AppendEscaped(out, plan.title);
        out += "</title>\n<style>\n";
        out += kStyle;
        // Hands the layout's `before` to the style rule that shifts the texts. The unit ch equals
        // a text column because .k is set in a monospaced font.
        out += "\n.k{--b:" + std::to_string(layout_.before) + "ch}\n</style></head><body>\n";
        out += "<header><h1>";
        AppendEscaped(out, plan.title);
        out += "</h1><p>" + Grouped(plan.words.size()) + " words, " + Grouped(references) +
               " references";
        if (!plan.excluded.empty())
            out += "; " + Grouped(plan.excluded.size()) +
                   " words <a href=\"#excluded\">not indexed</a>";
        out += ".</p></header>\n<nav class=\"az\">";
        // The letter bar and the word index come from the same walk over the words; the index is
        // collected apart because it may only follow once the bar is closed.
        std::string index;
        char letter = 0;
        for (const WordCount& w : plan.words) {
            char l = Letter(w.word);
            // Compares with the previous word only, so the words must come grouped by letter; a
            // letter that came back would get a second link and, in StartWord, a second heading
            // with the same id.
            if (l != letter) {
                letter = l;
                std::string name(1, l == '#' ? '#' : static_cast<char>(l - 'a' + 'A'));
                out += "<a href=\"#L-" + std::string(1, l == '#' ? '_' : l) + "\">" + name + "</a>";
                if (!index.empty()) index += "</p>\n";
                index += "<h3>" + name + "</h3><p>";
            }
            index += "<a href=\"#" + Anchor(w.word) + "\">";
            AppendEscaped(index, concordance::Printable(w.word));
            index += "</a>";
        }
        if (!index.empty()) index += "</p>\n";
        if (!plan.excluded.empty()) out += "<a href=\"#excluded\">Not indexed</a>";
        out += "</nav>\n<details class=\"ix\"><summary>Index of " + Grouped(plan.words.size()) +
               " words</summary>\n";
        out += index;
        out += "</details>\n<main>\n";
    }

    void StartWord(const WordCount& word, const std::vector<std::uint32_t>& per_book,
                   std::string& out) override {
        char l = Letter(word.word);
        // The same test as in Begin, so each letter link finds its heading as long as the words
        // arrive in the plan's order.
        if (l != letter_) {
            letter_ = l;
            out += "<h2 class=\"letter\" id=\"L-" + std::string(1, l == '#' ? '_' : l) + "\">" +
                   std::string(1, l == '#' ? '#' : static_cast<char>(l - 'a' + 'A')) + "</h2>\n";
        }
        out += "<section class=\"w\" id=\"" + Anchor(word.word) + "\"><h3>";
        AppendEscaped(out, concordance::Printable(word.word));
        out += " <small>" + Grouped(word.verses) + (word.verses == 1 ? " verse" : " verses") +
               "</small>";
        Chart(per_book, out);
        out += "</h3>\n";
        // Both columns are held back until EndWord, since all references of a word must stand in
        // the page before its first text.
        labels_.clear();
        texts_.clear();
    }

    void Line(std::string_view label, std::string_view text, const std::vector<Span>& places,
              std::string&) override {
        AppendEscaped(labels_, label);
        labels_ += '\n';
        // The first place is the one set in the hit column; the others are marked where they fall.
        // A verse without places takes a default Span and is still printed, with no mark.
        Span hit = places.empty() ? Span{} : places[0];
        Span cut = KwicCut(text, hit, layout_);
        // Measured in columns, not bytes, so that characters of several bytes do not move the hit.
        std::size_t left = Columns(text.substr(cut.begin, hit.begin - cut.begin));
        // Blanks bring the hit to column `before`: with 32 before and 30 columns of text to its
        // left, two are added. The min keeps the unsigned subtraction from wrapping.
        texts_.append(layout_.before - std::min(layout_.before, left), ' ');
        std::size_t at = cut.begin;
        // `at` is the end of what has been written. The places must be in ascending order and must
        // not overlap, because begin - at is unsigned.
        for (const Span& p : places) {
            // A place partly outside the cut is marked for its visible part, and one wholly
            // outside is skipped.
            std::size_t begin = std::max(p.begin, cut.begin), end = std::min(p.end, cut.end);
            if (begin >= end) continue;
            AppendEscaped(texts_, text.substr(at, begin - at));
            texts_ += "<mark>";
            AppendEscaped(texts_, text.substr(begin, end - begin));
            texts_ += "</mark>";
            at = end;
        }
        if (at < cut.end) AppendEscaped(texts_, text.substr(at, cut.end - at));
        texts_ += '\n';
    }

    void EndWord(std::string& out) override {
        // Line ended each reference and each text with one line end, so the two blocks have the
        // same number of rows and stay level.
        out += "<div class=\"k\"><pre class=\"r\">";
        out += labels_;
        out += "</pre><pre class=\"t\"><code>";
        out += texts_;
        out += "</code></pre></div></section>\n";
    }

    void End(std::string& out) override {
        out += "</main>\n";
        // The links to #excluded in the header and the letter bar are written under the same
        // condition, so they have a target whenever they appear.
        if (!plan_->excluded.empty()) {
            out += "<section id=\"excluded\"><h2>Not indexed</h2><p>";
            AppendEscaped(out, kExcludedNote);
            out += "</p><p class=\"x\">";
            for (std::size_t i = 0; i < plan_->excluded.size(); ++i) {
                if (i > 0) out += ' ';
                AppendEscaped(out, concordance::Printable(plan_->excluded[i]));
            }
            out += "</p></section>\n";
        }
        out += "<footer>Written by zdfind --book --format=html.</footer>\n</body></html>\n";
    }

  private:
    // Verses per book as bars, one per book of the list, the tallest for the most; the books
    // and counts in its title.
    void Chart(const std::vector<std::uint32_t>& per_book, std::string& out) const {
        // Entry 0 is unused, so the number of books is one less than the size; an empty vector
        // gives 0 instead of wrapping.
        const std::size_t books = per_book.size() > 1 ? per_book.size() - 1 : 0;
        std::uint32_t most = 0;
        for (std::uint32_t c : per_book) most = std::max(most, c);
        // Without any verse there is nothing to draw, and the bar heights below divide by `most`.
        if (books == 0 || most == 0) return;
        // Two units a book: 66 books make 132, the width in pixels the style sets. Any other
        // number of books is stretched to that width, as the aspect ratio is not kept.
        out += "<svg class=\"d\" viewBox=\"0 0 " + std::to_string(books * 2) +
               " 20\" preserveAspectRatio=\"none\" role=\"img\"><title>";
        bool first = true;
        for (std::size_t k = 1; k <= books; ++k) {
            if (per_book[k] == 0) continue;
            if (!first) out += ", ";
            first = false;
            // The counts may run past the labels; such a book is shown as "?".
            AppendEscaped(out, k < plan_->book_labels.size() ? plan_->book_labels[k] : "?");
            out += ' ';
            out += std::to_string(per_book[k]);
        }
        out += "</title><line x1=\"0\" y1=\"19.75\" x2=\"" + std::to_string(books * 2) +
               "\" y2=\"19.75\"/><path d=\"";
        for (std::size_t k = 1; k <= books; ++k) {
            if (per_book[k] == 0) continue;
            // Rounded up, so a book with any verse has a bar of at least 1 and the greatest gets
            // 19 of the 20 units. With `most` at 100, a count of 1 gives 1, 50 gives 10 and 100
            // gives 19.
            std::uint32_t h = (per_book[k] * 19u + most - 1) / most;
            out += 'M';
            // The middle of the book's two units: book 1 stands at x = 1, book 2 at x = 3. The
            // stroke starts at the bottom, y = 20, and goes up, which is negative in SVG.
            out += std::to_string(k * 2 - 1);
            out += " 20v-";
            out += std::to_string(h);
        }
        out += "\"/></svg>";
    }

    const BookPlan* plan_ = nullptr;
    KwicLayout layout_;
    // 0 equals no value Letter returns, so the first word opens a heading.
    char letter_ = 0;
    std::string labels_, texts_;
};

}  // namespace

std::unique_ptr<BookWriter> MakeHtmlBook() { return std::make_unique<HtmlBook>(); }

}  // namespace zd::finder

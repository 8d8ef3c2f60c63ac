#include "finder/print/printer.h"

#include <algorithm>
#include <map>

#include "finder/print/chart.h"
#include "finder/print/json.h"
#include "finder/print/kwic.h"
#include "finder/print/labels.h"
#include "finder/print/streams.h"

namespace zd::finder {

namespace {

std::string Prefix(const std::string* label) {
    return label != nullptr ? *label + ": " : std::string();
}

// --count: the number alone, on standard output.
class CountPrinter final : public Printer {
  public:
    bool Print(const std::vector<Verse>& verses, const std::string* label, VerseTexts&) override {
        Out(Prefix(label) + std::to_string(verses.size()));
        return true;
    }
};

// The forms that list verses: a header line for each folder of several (where the form has
// one), the verses, and the count line on standard error.
class ListingPrinter : public Printer {
  public:
    ListingPrinter(bool headed, const Colors* colors = nullptr)
        : headed_(headed), colors_(colors) {}
    bool Print(const std::vector<Verse>& verses, const std::string* label,
               VerseTexts& texts) final {
        if (label != nullptr && headed_) {
            Out(colors_ != nullptr ? colors_->Paint(colors_->folder, BlockLabel(*label))
                                   : BlockLabel(*label));
        }
        bool complete = Body(verses, label, texts);
        CountToError(Prefix(label) + CountLine(verses.size()));
        return complete;
    }

  protected:
    virtual bool Body(const std::vector<Verse>& verses, const std::string* label,
                      VerseTexts& texts) = 0;

  private:
    bool headed_;
    const Colors* colors_;
};

// The verses with their context when asked: every verse found, and the verses around them.
bool EachVerse(const std::vector<Verse>& verses, VerseTexts& texts, const Options& options,
               const VerseTexts::ContextEmit& emit) {
    if (!options.context()) {
        return texts.ForEach(verses, [&](const Verse& v, const std::string* text) {
            emit(v, text, LineKind::kHit);
        });
    }
    bool printed = false;  // each folder's block starts afresh
    return texts.ForEachInContext(verses, static_cast<std::size_t>(std::max(options.before, 0)),
                                  static_cast<std::size_t>(std::max(options.after, 0)), printed,
                                  emit);
}

// The verse labels, one a line ("GE 1:1"), with the text behind each when asked: the hits
// marked in it, and context verses as grep shows context lines ("GE 1:2- ...", "--").
class LinesPrinter final : public ListingPrinter {
  public:
    LinesPrinter(bool with_text, const Options& options, const PrintSetup& setup)
        : ListingPrinter(true, &setup.colors),
          with_text_(with_text),
          options_(options),
          setup_(setup) {}

  private:
    bool Body(const std::vector<Verse>& verses, const std::string*, VerseTexts& texts) override {
        const Colors& colors = setup_.colors;
        if (!with_text_) {
            for (const Verse& v : verses) Out(colors.Paint(colors.reference, VerseLabel(v)));
            return true;
        }
        return EachVerse(
            verses, texts, options_, [&](const Verse& v, const std::string* text, LineKind kind) {
                if (kind == LineKind::kSeparator) {
                    Out(colors.Paint(colors.separator, "--"));
                    return;
                }
                // Room for the whole line at once: --text of a common word writes thousands.
                std::string line;
                line.reserve(32 + (text != nullptr ? text->size() : 0));
                colors.Append(line, colors.reference, VerseLabel(v));
                if (kind == LineKind::kContext) colors.Append(line, colors.separator, "-");
                if (text != nullptr && !text->empty()) {
                    line += ' ';
                    if (kind == LineKind::kContext) {
                        line += colors.Paint(colors.context, *text);
                    } else {
                        std::vector<Span> hits;
                        if (colors.on && !setup_.hits.empty())
                            hits = VerseHits(v, *text, setup_.hits);
                        AppendMarked(line, *text, hits, 0, text->size(), colors, colors.line);
                    }
                }
                Out(line);
            });
    }
    bool with_text_;
    const Options& options_;
    const PrintSetup& setup_;
};

// --kwic: keyword in context, a line a verse, every hit of the line marked and the first one
// in the hit column; context verses from the text column.
class KwicPrinter final : public ListingPrinter {
  public:
    KwicPrinter(const Options& options, const PrintSetup& setup)
        : ListingPrinter(true, &setup.colors), options_(options), setup_(setup) {}

  private:
    bool Body(const std::vector<Verse>& verses, const std::string*, VerseTexts& texts) override {
        const Colors& colors = setup_.colors;
        // The widest label, "BOOK c:v": the book's label in columns (each book's once) and the
        // ASCII behind it, byte for column (no byte of it continues a UTF-8 character).
        std::size_t label_width = 0;
        std::vector<std::size_t> book_columns(256, 0);
        std::vector<bool> book_measured(256, false);
        auto digits = [](unsigned n) -> std::size_t { return n >= 100 ? 3 : n >= 10 ? 2 : 1; };
        for (const Verse& v : verses) {
            if (!book_measured[v.book]) {
                book_columns[v.book] = Columns(BookLabel(v.book));
                book_measured[v.book] = true;
            }
            label_width = std::max(label_width,
                                   book_columns[v.book] + 2 + digits(v.chapter) + digits(v.verse));
        }
        // A context verse's label is not known before it is read: room for its mark and for
        // a chapter or verse number of one more digit.
        if (options_.context()) label_width += 2;
        const KwicLayout layout = MakeKwicLayout(setup_.width, label_width);
        std::vector<Span> hits;
        std::string line;  // one for every line: --kwic of a common word writes thousands
        return EachVerse(verses, texts, options_,
                         [&](const Verse& v, const std::string* text, LineKind kind) {
                             if (kind == LineKind::kSeparator) {
                                 Out(colors.Paint(colors.separator, "--"));
                                 return;
                             }
                             const std::string_view shown =
                                 text != nullptr ? std::string_view(*text) : std::string_view();
                             if (kind == LineKind::kContext) {
                                 Out(KwicContextLine(VerseLabel(v), shown, layout, colors));
                                 return;
                             }
                             hits = VerseHits(v, shown, setup_.hits);
                             line.clear();
                             AppendKwicLine(line, VerseLabel(v), shown, hits, 0, layout, colors);
                             Out(line);
                         });
    }
    const Options& options_;
    const PrintSetup& setup_;
};

// --json: one object a line, each carrying its folder, so no header line.
class JsonPrinter final : public ListingPrinter {
  public:
    JsonPrinter(bool with_text, const Options& options)
        : ListingPrinter(false), with_text_(with_text), options_(options) {}

  private:
    bool Body(const std::vector<Verse>& verses, const std::string* label,
              VerseTexts& texts) override {
        if (!with_text_) {
            for (const Verse& v : verses) Out(JsonVerse(v, nullptr, label));
            return true;
        }
        // A context verse says so; JSON lines need no separator between groups.
        return EachVerse(
            verses, texts, options_, [&](const Verse& v, const std::string* text, LineKind kind) {
                static const std::string kNone;
                if (kind == LineKind::kSeparator) return;
                std::string line = JsonVerse(v, text != nullptr ? text : &kNone, label);
                if (kind == LineKind::kContext) line.insert(line.size() - 1, ",\"context\":true");
                Out(line);
            });
    }
    bool with_text_;
    const Options& options_;
};

// --by-book: how many verses each book has, as a bar chart fitted to the terminal.
class ChartPrinter final : public ListingPrinter {
  public:
    explicit ChartPrinter(std::size_t width) : ListingPrinter(true), width_(width) {}

  private:
    bool Body(const std::vector<Verse>& verses, const std::string*, VerseTexts&) override {
        std::map<int, std::uint64_t> per_book;
        for (const Verse& verse : verses) ++per_book[verse.book];
        std::vector<ChartRow> rows;
        // Map order is book number order, which is the order of the book list; books outside
        // the list (numbers past BookCount) come after it the same way.
        for (const auto& [book, count] : per_book) rows.push_back({BookLabel(book), count});
        for (const std::string& line : BarChart(rows, static_cast<int>(width_))) Out(line);
        return true;
    }
    std::size_t width_;
};

}  // namespace

std::unique_ptr<Printer> MakePrinter(const Options& options, const PrintSetup& setup) {
    const bool with_text = options.text || options.show || options.context();
    if (options.count) return std::make_unique<CountPrinter>();
    if (options.by_book) return std::make_unique<ChartPrinter>(setup.width);
    if (options.kwic) return std::make_unique<KwicPrinter>(options, setup);
    if (options.json) return std::make_unique<JsonPrinter>(with_text, options);
    return std::make_unique<LinesPrinter>(with_text, options, setup);
}

}  // namespace zd::finder

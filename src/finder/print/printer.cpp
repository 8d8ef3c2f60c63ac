#include "finder/print/printer.h"

#include <cstdlib>
#include <map>

#include "finder/print/chart.h"
#include "finder/print/json.h"
#include "finder/print/labels.h"
#include "finder/print/streams.h"
#include "platform/display.h"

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
    explicit ListingPrinter(bool headed) : headed_(headed) {}
    bool Print(const std::vector<Verse>& verses, const std::string* label,
               VerseTexts& texts) final {
        if (label != nullptr && headed_) Out(BlockLabel(*label));
        bool complete = Body(verses, label, texts);
        CountToError(Prefix(label) + CountLine(verses.size()));
        return complete;
    }

  protected:
    virtual bool Body(const std::vector<Verse>& verses, const std::string* label,
                      VerseTexts& texts) = 0;

  private:
    bool headed_;
};

// The verse labels, one a line ("GE 1:1"), with the text behind each when asked.
class LinesPrinter final : public ListingPrinter {
  public:
    explicit LinesPrinter(bool with_text) : ListingPrinter(true), with_text_(with_text) {}

  private:
    bool Body(const std::vector<Verse>& verses, const std::string*, VerseTexts& texts) override {
        if (!with_text_) {
            for (const Verse& v : verses) Out(VerseLabel(v));
            return true;
        }
        return texts.ForEach(verses, [](const Verse& v, const std::string* text) {
            std::string line = VerseLabel(v);
            if (text != nullptr && !text->empty()) line += " " + *text;
            Out(line);
        });
    }
    bool with_text_;
};

// --json: one object a line, each carrying its folder, so no header line.
class JsonPrinter final : public ListingPrinter {
  public:
    explicit JsonPrinter(bool with_text) : ListingPrinter(false), with_text_(with_text) {}

  private:
    bool Body(const std::vector<Verse>& verses, const std::string* label,
              VerseTexts& texts) override {
        if (!with_text_) {
            for (const Verse& v : verses) Out(JsonVerse(v, nullptr, label));
            return true;
        }
        return texts.ForEach(verses, [&](const Verse& v, const std::string* text) {
            static const std::string kNone;
            Out(JsonVerse(v, text != nullptr ? text : &kNone, label));
        });
    }
    bool with_text_;
};

// --by-book: how many verses each book has, as a bar chart fitted to the terminal.
class ChartPrinter final : public ListingPrinter {
  public:
    ChartPrinter() : ListingPrinter(true) {}

  private:
    bool Body(const std::vector<Verse>& verses, const std::string*, VerseTexts&) override {
        std::map<int, std::uint64_t> per_book;
        for (const Verse& verse : verses) ++per_book[verse.book];
        std::vector<ChartRow> rows;
        // Map order is book number order, which is the order of the book list; books outside
        // the list (numbers past BookCount) come after it the same way.
        for (const auto& [book, count] : per_book) rows.push_back({BookLabel(book), count});
        for (const std::string& line :
             BarChart(rows, OutputWidth(std::getenv("COLUMNS"), TerminalColumns()))) {
            Out(line);
        }
        return true;
    }
};

}  // namespace

std::unique_ptr<Printer> MakePrinter(const Options& options) {
    const bool with_text = options.text || options.show;
    if (options.count) return std::make_unique<CountPrinter>();
    if (options.by_book) return std::make_unique<ChartPrinter>();
    if (options.json) return std::make_unique<JsonPrinter>(with_text);
    return std::make_unique<LinesPrinter>(with_text);
}

}  // namespace zd::finder

// The printers: one per output form, each writing one folder's verses.
//
// A printer gets the verses a search (or --show) found, in book order, and takes their texts
// from a VerseTexts when its form shows them. A new form (keyword in context, HTML, ...) is one
// more Printer here and one more case in MakePrinter.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "finder/match/hits.h"
#include "finder/print/color.h"
#include "finder/query/options.h"
#include "finder/search/texts.h"
#include "finder/verse.h"

namespace zd::finder {

class Printer {
  public:
    virtual ~Printer() = default;
    // Prints one folder's verses; `label` is the folder when several are asked, else nullptr.
    // False when a text it needed was missing (said on standard error).
    virtual bool Print(const std::vector<Verse>& verses, const std::string* label,
                       VerseTexts& texts) = 0;
};

// What the printers of verse texts need beside the options: the colours (off unless --color
// says so), what to mark in each text (the search's terms; nothing for --show) and the width
// of a keyword-in-context line.
struct PrintSetup {
    Colors colors;
    HitTest hits;
    std::size_t width = 80;
};

// The printer the options ask for: the count, the bar chart, keyword-in-context lines, JSON
// lines or verse lines, the last two with each verse's text for --text, for --show (which
// always shows the texts) and with context verses.
std::unique_ptr<Printer> MakePrinter(const Options& options, const PrintSetup& setup);

}  // namespace zd::finder

// Colour on the terminal, as grep gives it: --color=auto|always|never, NO_COLOR, and the
// capabilities of ZDFIND_COLORS in GREP_COLORS's form.
#pragma once

#include <string>
#include <string_view>

#include "finder/query/options.h"

namespace zd::finder {

// Whether to colour: always; never; auto on a terminal whose TERM is not "dumb", unless
// NO_COLOR is set to anything but the empty string.
bool ColorWanted(ColorMode mode, bool terminal, const char* no_color, const char* term);

// The SGR sequences zdfind paints with, and whether it paints at all.
struct Colors {
    bool on = false;
    std::string match = "01;31";   // ms: the word or phrase that matched
    std::string line;              // sl: the rest of a verse that matched
    std::string context;           // cx: a context verse
    std::string reference = "32";  // ln: the reference (GE 1:1)
    std::string folder = "35";     // fn: the data folder of a block
    std::string separator = "36";  // se: "--" between groups, "-" and ":" marks
    bool erase = true;             // \33[K behind each sequence, as grep (ne: not)

    // `text` between the start of `sgr` and the reset; `text` as it is when off or `sgr` empty.
    std::string Paint(std::string_view sgr, std::string_view text) const;
    void Append(std::string& out, std::string_view sgr, std::string_view text) const;
};

// The colours `on` with ZDFIND_COLORS's changes: "ms=01;31:ln=32:fn=35:se=36:sl=:cx=:ne" as
// GREP_COLORS reads it (mt sets ms; mc, bn and rv are taken and have nothing to colour here).
// A capability not known or a value of other bytes than digits and ';' is passed over.
Colors ReadColors(const char* variable, bool on);

}  // namespace zd::finder

/*
 * Decides whether output is coloured, wraps text in SGR sequences and reads the colour settings
 * from a variable. ReadColors starts from the defaults in Colors and replaces what the variable
 * names; Append then does all the painting, and Paint is the same for a new string.
 */
#include "finder/print/color.h"

#include <cstring>

namespace zd::finder {

bool ColorWanted(ColorMode mode, bool terminal, const char* no_color, const char* term) {
    if (mode == ColorMode::kAlways) return true;
    if (mode == ColorMode::kNever) return false;
    // Reached in auto mode only: --color=always wins over NO_COLOR.
    if (no_color != nullptr && *no_color != '\0') return false;
    return terminal && term != nullptr && std::strcmp(term, "dumb") != 0;
}

void Colors::Append(std::string& out, std::string_view sgr, std::string_view text) const {
    if (!on || sgr.empty() || text.empty()) {
        out += text;
        return;
    }
    // With sgr "32" the text comes out as ESC[32m ESC[K text ESC[m ESC[K, without the blanks;
    // `erase` off drops both ESC[K.
    out += "\33[";
    out += sgr;
    out += erase ? "m\33[K" : "m";
    out += text;
    out += erase ? "\33[m\33[K" : "\33[m";
}

std::string Colors::Paint(std::string_view sgr, std::string_view text) const {
    std::string out;
    Append(out, sgr, text);
    return out;
}

Colors ReadColors(const char* variable, bool on) {
    Colors colors;
    colors.on = on;
    if (variable == nullptr) return colors;
    std::string_view rest = variable;
    while (!rest.empty()) {
        std::size_t colon = rest.find(':');
        std::string_view item = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        std::size_t equals = item.find('=');
        std::string_view name = item.substr(0, equals);
        // Without '=' only "ne" has a meaning; "ne=1" goes on to the names below and changes
        // nothing.
        if (equals == std::string_view::npos) {
            if (name == "ne") colors.erase = false;
            continue;
        }
        std::string_view value = item.substr(equals + 1);
        // An empty value passes, so "ln=" turns off the colour of references.
        if (value.find_first_not_of("0123456789;") != std::string_view::npos) continue;
        // ms and mt set the same field, so the later one in the variable wins.
        std::string* target = name == "ms" || name == "mt" ? &colors.match
                              : name == "sl"               ? &colors.line
                              : name == "cx"               ? &colors.context
                              : name == "ln"               ? &colors.reference
                              : name == "fn"               ? &colors.folder
                              : name == "se"               ? &colors.separator
                                                           : nullptr;
        if (target != nullptr) *target = std::string(value);
    }
    return colors;
}

}  // namespace zd::finder

/*
 * Turns raw word bytes into text that messages can show.
 */
#include "concordance/layout.h"

#include <algorithm>

namespace zd::concordance {

std::string Printable(std::string_view word) {
    static const char kHex[] = "0123456789abcdef";
    std::string shown;
    for (char ch : word) {
        auto c = static_cast<unsigned char>(ch);
        // Escaping the backslash and the quote too keeps the text unambiguous inside Quoted's
        // quotes; byte 233 becomes \xe9.
        if (c >= 32 && c < 127 && c != '\\' && c != '"') {
            shown.push_back(ch);
        } else {
            shown += "\\x";
            shown.push_back(kHex[c >> 4]);
            shown.push_back(kHex[c & 15]);
        }
    }
    return shown;
}

std::string Quoted(std::string_view word) {
    std::string shown = "\"";
    shown += Printable(word);
    shown += '"';
    return shown;
}

}  // namespace zd::concordance

#include "concordance/layout.h"

#include <algorithm>
#include <cstring>

namespace zd {

int CompareWords(std::string_view a, std::string_view b) {
    std::size_t common = std::min(a.size(), b.size());
    // memcmp compares as unsigned char, which is the order the files are kept in.
    int c = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
    if (c != 0) return c;
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string Printable(std::string_view word) {
    static const char kHex[] = "0123456789abcdef";
    std::string shown;
    for (char ch : word) {
        auto c = static_cast<unsigned char>(ch);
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

}  // namespace zd

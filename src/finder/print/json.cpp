#include "finder/print/json.h"

#include "finder/print/labels.h"

namespace zd::finder {

std::string JsonEscaped(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(ch);
        } else if (c < 32 || c >= 127) {
            out += "\\u00";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

std::string JsonVerse(const Verse& verse, const std::string* text, const std::string* data) {
    std::string line = "{";
    if (data != nullptr) line += "\"data\":\"" + JsonEscaped(*data) + "\",";
    line += "\"book\":" + std::to_string(verse.book) + ",\"abbreviation\":\"" +
            JsonEscaped(BookLabel(verse.book)) + "\",\"chapter\":" + std::to_string(verse.chapter) +
            ",\"verse\":" + std::to_string(verse.verse);
    if (text != nullptr) line += ",\"text\":\"" + JsonEscaped(*text) + "\"";
    line += "}";
    return line;
}

}  // namespace zd::finder

/*
 * Prints Strong's numbers and lexicon entries to standard output, as plain text or as one JSON
 * object a line. The JSON is joined by hand from Field's pieces, whose values pass through
 * Escaped. The text forms share Headword and leave out empty parts, while the JSON forms write a
 * lexicon field even when its value is empty.
 */
#include "finder/print/strongs.h"

#include <cstdio>

#include "finder/print/streams.h"

namespace zd::finder {
namespace {

// JSON's escapes for quotes, backslashes and control bytes; the lexicons' UTF-8 as it stands.
std::string Escaped(const std::string& value) {
    std::string out;
    for (char c : value) {
        // Unsigned, because where char is signed a UTF-8 byte from 0x80 up would be negative and
        // pass for a control byte below.
        auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (b < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", b);
            out += hex;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The leading comma means another member must already stand in the object. The key is not escaped,
// so pass only plain names.
std::string Field(const char* key, const std::string& value) {
    return std::string(",\"") + key + "\":\"" + Escaped(value) + "\"";
}

// The blank goes in only between two parts; an empty lemma gives the transliteration alone.
std::string Headword(const strongs::LexiconEntry& e) {
    std::string line = e.lemma;
    if (!e.transliteration.empty()) line += (line.empty() ? "" : " ") + e.transliteration;
    return line;
}

}  // namespace

void PrintNumbersOf(const std::vector<NumberCount>& counts,
                    const std::map<strongs::Number, strongs::LexiconEntry>& lexicon, bool json) {
    for (const NumberCount& c : counts) {
        // A number the lexicon lacks still gets its line, with the label and count only.
        auto entry = lexicon.find(c.number);
        if (json) {
            std::string line = "{\"number\":\"" + strongs::Label(c.number) +
                               "\",\"verses\":" + std::to_string(c.verses);
            if (entry != lexicon.end()) {
                line += Field("lemma", entry->second.lemma) +
                        Field("transliteration", entry->second.transliteration) +
                        Field("gloss", entry->second.gloss);
            }
            Out(line + "}");
            continue;
        }
        std::string line = strongs::Label(c.number) + "\t" + std::to_string(c.verses) +
                           (c.verses == 1 ? " verse" : " verses");
        if (entry != lexicon.end()) {
            line.push_back('\t');
            line += Headword(entry->second);
            if (!entry->second.gloss.empty()) line.append(" \"").append(entry->second.gloss) += '"';
        }
        Out(line);
    }
}

void PrintLexiconEntry(const strongs::LexiconEntry& e, bool json) {
    if (json) {
        Out("{\"number\":\"" + strongs::Label(e.number) + "\"" + Field("lemma", e.lemma) +
            Field("transliteration", e.transliteration) + Field("pronunciation", e.pronunciation) +
            Field("gloss", e.gloss) + Field("definition", e.definition) +
            Field("derivation", e.derivation) + Field("usage", e.usage) + "}");
        return;
    }
    std::string head = strongs::Label(e.number) + " " + Headword(e);
    if (!e.pronunciation.empty()) head += " (" + e.pronunciation + ")";
    Out(head);
    if (!e.definition.empty()) Out("  " + e.definition);
    if (!e.derivation.empty()) Out("  from: " + e.derivation);
    if (!e.usage.empty()) Out("  KJV: " + e.usage);
}

}  // namespace zd::finder

// The JSON lines printer's pieces: one object a line for each verse.
#pragma once

#include <string>
#include <string_view>

#include "finder/verse.h"

namespace zd::finder {

// `text` as the inside of a JSON string: " and \ escaped, control bytes as \u00XX, bytes
// past 127 (the book texts are ASCII, a converted file may differ) as \u00XX of Latin-1.
std::string JsonEscaped(std::string_view text);

// One verse as a JSON object on one line: book number, abbreviation (the label zdfind shows),
// chapter, verse; "text" when `text` is given, "data" (the folder of -C) when `data` is.
std::string JsonVerse(const Verse& verse, const std::string* text, const std::string* data);

}  // namespace zd::finder

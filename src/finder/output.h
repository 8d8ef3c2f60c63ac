// zdfind's output lines for pipes: JSON objects and the blocks of several data folders.
#pragma once

#include <string>
#include <string_view>

#include "finder/finder.h"

namespace zd::finder {

// `text` as the inside of a JSON string: " and \ escaped, control bytes as \u00XX, bytes
// past 127 (the book texts are ASCII, a converted file may differ) as \u00XX of Latin-1.
std::string JsonEscaped(std::string_view text);

// One verse as a JSON object on one line: book number, abbreviation (the label zdfind shows),
// chapter, verse; "text" when `text` is given, "data" (the folder of -C) when `data` is.
std::string JsonVerse(const Verse& verse, const std::string* text, const std::string* data);

// The header line of one folder's block when several are asked: "==> DIR <==".
std::string BlockLabel(std::string_view dir);

}  // namespace zd::finder

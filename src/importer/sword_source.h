// SWORD modules, read by module name through the field's own library (libsword): the module's
// versification gives the books and verses, every verse's markup its text. OSIS modules (nearly
// all) go through the OSIS reader of osis_text.h, which drops notes and titles and keeps the
// words that Strong's numbers are attached to; any other markup, or an entry that is not well
// formed, goes through the library's plain-text filters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "importer/bible_text.h"

namespace zd::importer {

// False when zdimport was built without libsword.
bool SwordAvailable();

struct SwordCounts {
    std::int64_t empty = 0;     // verses of the versification the module leaves empty
    std::int64_t filtered = 0;  // entries given the library's plain-text filters
};

// Hands every verse of module `name` to `sink`, verse 0 and chapter 0 (introductions) among
// them. Throws ImportError when the module is not installed (naming those that are), is not a
// Bible text, or names a book zdimport does not know.
SwordCounts ReadSwordModule(std::string_view name, VerseSink& sink);

}  // namespace zd::importer

// zdfind's messages on standard error for what went wrong in a folder, its files named as the
// user wrote them.
#pragma once

#include <string>
#include <vector>

#include "concordance/reader.h"
#include "finder/folder.h"
#include "finder/search/search.h"
#include "platform/status.h"

namespace zd::finder {

// The settings' own stops: more than 253 books, more than 100 excluded words, an exclusion
// list that cannot be read.
void ReportSettings(const ShownNames& shown, const platform::Status& status);
// The master file could not be opened: its name, and where nothing told zdfind which folder
// to use, how to tell it.
void ReportOpenFailure(const ShownNames& shown, int error);
// The master file broke its layout, or could not be read, at an offset.
void ReportDamage(const ShownNames& shown, const concordance::Damage& damage);
// The book texts a search could not read, and its notes.
void ReportProblems(const ShownNames& shown, const SearchResult& found);
// A word the concordance has no entry for, with the nearest words it has.
void ReportNoEntry(const std::string& word, const std::vector<std::string>& near);

}  // namespace zd::finder

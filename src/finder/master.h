// The folder's master opened for a pass of the wiring (the search, --dump, the word lists and
// the book), held to its record: one place, so that no form reads a cut master as whole.
#pragma once

#include "finder/folder.h"
#include "platform/file.h"

namespace zd::finder {

// Opens the master and holds its size to its record, if it has one: a master cut at an entry's
// end reads as a shorter concordance in order. (zdbuild also compares the checksum; a lookup
// does not read the whole file twice.) False, said on standard error, when it cannot be used.
bool OpenMaster(const ShownNames& shown, platform::File& master);

}  // namespace zd::finder

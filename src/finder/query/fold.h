// Every query folded as zdimport folded the texts (folding/fold.h): corazón is corazon, Lord’s
// is Lord's, λόγος is logos, in words, phrases, patterns, --regex, --not, --in and --show.
#pragma once

#include <string>

#include "finder/query/options.h"
#include "folding/fold.h"

namespace zd::finder {

// Folds the words, --not words, --in ranges and --show references of `options` in place. False
// with `problem` set when one is not UTF-8 or not Unicode text, or holds letters of a script
// that cannot be transliterated, or (as a word to look up) is left without a letter or digit
// once folded.
bool FoldQueries(Options& options, folding::Folder& folder, std::string& problem);

}  // namespace zd::finder

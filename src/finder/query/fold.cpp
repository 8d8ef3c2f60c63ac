/*
 * Replaces the query texts in `options` by their folded forms, first the words, then the --not
 * words, then the ranges, and stops at the first failure. Texts before the failing one are then
 * already folded, so the options are of use only after a true result.
 */
#include "finder/query/fold.h"

#include <algorithm>

#include "booktext/words.h"

namespace zd::finder {
namespace {

bool HasLetterOrDigit(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        return booktext::IsLetter(static_cast<std::uint8_t>(c)) || (c >= '0' && c <= '9');
    });
}

bool FoldAll(std::vector<std::string>& arguments, bool words, folding::Folder& folder,
             std::string& problem) {
    std::string folded;
    for (std::string& argument : arguments) {
        // Plain ASCII is left as it is and skips the letter test too, so a lone "*" gets through.
        if (folding::IsPlainAscii(argument)) continue;
        if (std::optional<folding::FoldError> error = folder.Fold(argument, folded)) {
            problem = "\"" + argument + "\": " + error->Message();
            return false;
        }
        if (words && !HasLetterOrDigit(folded)) {
            problem = "\"" + argument +
                      "\" folds to no letter to look up (the concordance holds its words in "
                      "ASCII letters)";
            return false;
        }
        argument = folded;
    }
    return true;
}

}  // namespace

bool FoldQueries(Options& options, folding::Folder& folder, std::string& problem) {
    // References, regular expressions and --lexicon arguments are not looked up as words, so they
    // may fold to something without a letter or digit.
    const bool words = !options.show && !options.regex && !options.lexicon;
    return FoldAll(options.words, words, folder, problem) &&
           FoldAll(options.not_words, !options.regex, folder, problem) &&
           FoldAll(options.ranges, false, folder, problem);
}

}  // namespace zd::finder

/*
 * Folds text through the caller's folder or a shared static one, bad bytes becoming blanks;
 * squeezing runs of blanks is a separate pass.
 */
#include "importer/ascii_text.h"

namespace zd::importer {

std::optional<folding::FoldError> AppendScannerText(folding::Folder& folder, std::string_view utf8,
                                                    std::string& out, TextChanges& changes) {
    return folder.Append(utf8, out, changes, folding::BadBytes::kBlank);
}

void AppendScannerText(std::string_view utf8, std::string& out, TextChanges& changes) {
    static folding::Folder folder;
    (void)folder.Append(utf8, out, changes, folding::BadBytes::kBlank);
}

std::string CollapseBlanks(std::string_view text) {
    // Written through a pointer into a string of the text's size: this runs over every verse.
    std::string out(text.size(), '\0');
    // Each input byte writes at most one, so the writes stay inside the buffer.
    char* const start = out.data();
    char* at = start;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            // Testing start first drops leading blanks and keeps at[-1] in bounds: " a \t b" gives
            // "a b".
            if (at != start && at[-1] != ' ') *at++ = ' ';
        } else {
            *at++ = c;
        }
    }
    // The loop never writes two blanks running, so one step back suffices.
    if (at != start && at[-1] == ' ') --at;
    out.resize(static_cast<std::size_t>(at - start));
    return out;
}

}  // namespace zd::importer

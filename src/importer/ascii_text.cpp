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
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!out.empty() && out.back() != ' ') out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace zd::importer

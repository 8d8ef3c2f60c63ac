#include "finder/folder.h"

namespace zd::finder {

settings::SettingsRecord Settings;
settings::BookListRecord BookList;

std::string ShownNames::Name(const std::string& dos_name) const {
    std::string name = dos_name;
    if (dos_name.starts_with(Settings.Dir)) {
        std::string rest = dos_name.substr(Settings.Dir.size());
        const settings::SettingsRecord::Written& written = Settings.written;
        if (dos_name == Settings.ConcordanceName) {
            if (!written.concordance.empty()) rest = written.concordance;
        } else if (dos_name == Settings.ExcludeName) {
            if (!written.exclude.empty()) rest = written.exclude;
        } else {
            // A book file: the first of the list by that name, as the list writes it.
            for (int k = 1; k <= BookList.BookCount; ++k) {
                if (BookList.BookFile[k] == rest) {
                    rest = BookList.BookFileWritten[k];
                    break;
                }
            }
        }
        name = ((written.dir.empty() ? Settings.Dir : written.dir) + rest)
                   .substr(0, settings::kMaxPath);
        // "DIR=./" (what zdimport writes) is the folder itself: its files are shown by name.
        if (name.size() > 2 && name[0] == '.' && (name[1] == '/' || name[1] == '\\'))
            name.erase(0, 2);
    }
    bool absolute = (name.size() >= 2 && name[1] == ':') ||
                    (!name.empty() && (name[0] == '/' || name[0] == '\\'));
    if (!folder_.empty() && !absolute) {
        name = folder_ + (folder_.ends_with('/') ? "" : "/") + name;
    }
    return name;
}

}  // namespace zd::finder

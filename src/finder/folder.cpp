#include "finder/folder.h"

#include <algorithm>

#include "platform/block_reader.h"
#include "platform/file.h"
#include "platform/text.h"

namespace zd::finder {

SettingsRecord Settings;
BookListRecord BookList;

namespace {

// A book file's name as the book list writes it (the settings module upper-cases it).
std::string BookFileAsWritten(const std::string& upper) {
    File file;
    if (file.OpenRead(Settings.Dir + "ConBooks.txt") != 0) return upper;
    TextReader reader(file);
    std::string found = upper;
    while (!reader.AtEnd()) {
        std::string line = reader.ReadLine();
        std::string name = line.substr(0, std::min<std::size_t>(line.find(','), 12));
        std::string name_upper = name;
        UpperCaseText(name_upper);
        if (name_upper == upper) {
            found = name;
            break;
        }
    }
    file.Close();  // read only
    return found;
}

}  // namespace

ShownNames::ShownNames(const std::string& folder) : folder_(folder) {
    File file;
    if (file.OpenRead("ZANDORE.DEF") != 0) return;
    have_defaults_ = true;
    TextReader reader(file);
    for (;;) {
        std::string line = reader.ReadLine();
        if (line.empty()) break;
        std::string upper = line.substr(0, 255);
        UpperCaseText(upper);
        if (upper.starts_with("DIR="))
            dir_ = line.substr(4, 251);
        else if (upper.starts_with("CONCORDANCE="))
            concordance_ = line.substr(12, 243);
        else if (upper.starts_with("EXCLUDE="))
            exclude_ = line.substr(8, 247);
    }
    file.Close();  // read only
}

std::string ShownNames::Name(const std::string& dos_name) const {
    std::string name = dos_name;
    if (dos_name.starts_with(Settings.Dir)) {
        std::string rest = dos_name.substr(Settings.Dir.size());
        if (dos_name == Settings.ConcordanceName) {
            if (!concordance_.empty()) rest = concordance_;
        } else if (dos_name == Settings.ExcludeName) {
            if (!exclude_.empty()) rest = exclude_;
        } else {
            rest = BookFileAsWritten(rest);
        }
        name = ((dir_.empty() ? Settings.Dir : dir_) + rest).substr(0, 255);
    }
    bool absolute = (name.size() >= 2 && name[1] == ':') ||
                    (!name.empty() && (name[0] == '/' || name[0] == '\\'));
    if (!folder_.empty() && !absolute) {
        name = folder_ + (folder_.ends_with('/') ? "" : "/") + name;
    }
    return name;
}

}  // namespace zd::finder

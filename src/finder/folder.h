// The data folder zdfind is reading: its settings and book list, and the names of its files
// as the user wrote them, for messages. Every layer of zdfind reads these; none changes them.
#pragma once

#include <string>

#include "settings/settings.h"

namespace zd::finder {

// The settings and book list of the folder zdfind looks in, read by its run for each folder.
// They are the room's one piece of shared state: the run fills them before anything else.
extern SettingsRecord Settings;
extern BookListRecord BookList;

// The path of book k of that list.
inline std::string BookPath(int k) { return zd::BookPath(Settings, BookList, k); }

// Names of files in messages, as the user wrote them: the settings module upper-cases the
// values of ZANDORE.DEF, so DIR=, CONCORDANCE= and EXCLUDE= are read again as they stand; a
// name that is relative is shown under the -C folder it was found in.
class ShownNames {
  public:
    // Reads ZANDORE.DEF of the current directory; `folder` is -C DIR as given, or empty.
    explicit ShownNames(const std::string& folder);
    // The name to show for a DOS name of the folder's files.
    std::string Name(const std::string& dos_name) const;
    const std::string& folder() const { return folder_; }
    bool have_defaults() const { return have_defaults_; }

  private:
    std::string folder_;  // -C DIR as given, or empty
    bool have_defaults_ = false;
    std::string dir_, concordance_, exclude_;  // as written; empty when not given
};

}  // namespace zd::finder

// The data folder zdfind is reading: its settings and book list, and the names of its files
// as the user wrote them, for messages. Every layer of zdfind reads these; none changes them.
#pragma once

#include <string>
#include <utility>

#include "settings/settings.h"

namespace zd::finder {

// The settings and book list of the folder zdfind looks in, read by its run for each folder.
// They are the room's one piece of shared state: the run fills them before anything else.
extern settings::SettingsRecord Settings;
extern settings::BookListRecord BookList;

// The path of book k of that list.
inline std::string BookPath(int k) { return settings::BookPath(Settings, BookList, k); }

// Names of files in messages, as the user wrote them: the settings upper-case the names
// they use, and keep the values of DIR=, CONCORDANCE= and EXCLUDE= and the book list's file
// names as written beside them; a name that is relative is shown under the -C folder it was
// found in. Reads Settings and BookList as they stand when a name is asked.
class ShownNames {
  public:
    // `folder` is -C DIR as given, or empty.
    explicit ShownNames(std::string folder) : folder_(std::move(folder)) {}
    // The name to show for a DOS name of the folder's files.
    std::string Name(const std::string& dos_name) const;
    const std::string& folder() const { return folder_; }
    // True when the folder has a ZANDORE.DEF.
    bool have_defaults() const { return Settings.written.found; }

  private:
    std::string folder_;
};

}  // namespace zd::finder

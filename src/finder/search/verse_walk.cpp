#include "finder/search/verse_walk.h"

#include "platform/dos_error.h"
#include "platform/file.h"

namespace zd::finder {

std::string OneLine(std::string_view raw) {
    std::string text;
    bool blank = false;
    for (char ch : raw) {
        auto next = static_cast<unsigned char>(ch);
        if (next < 32 || next == 127) next = ' ';
        if (next == ' ') {
            blank = !text.empty();
            continue;
        }
        if (blank) text.push_back(' ');
        blank = false;
        text.push_back(static_cast<char>(next));
    }
    return text;
}

int OpenBookText(File& file, std::string_view path) {
    if (int error = file.OpenRead(path); error != 0) return error;
    if (file.IsRegular()) return 0;
    file.Close();
    return kNotARegularFile;
}

std::string BookTextProblem(int error) {
    return error == kNotARegularFile ? "not a regular file" : DosErrorText(error);
}

int ReadVerseTexts(std::string_view path, std::vector<VerseText>& wanted) {
    File file;
    int error = OpenBookText(file, path);
    if (error != 0) return error;
    BlockReader reader(file);
    CollectVerseTexts(reader, wanted);
    int read_error = reader.error();
    file.Close();  // opened for reading only: a failing close loses nothing
    return read_error;
}

}  // namespace zd::finder

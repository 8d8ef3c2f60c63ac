#include "finder/search/verse_walk.h"

#include <algorithm>

#include "platform/dos_error.h"
#include "platform/file.h"

namespace zd::finder {

using platform::BlockReader;
using platform::DosErrorText;
using platform::File;
using platform::IoResult;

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

int LastChapter(std::string_view path) {
    File file;
    if (OpenBookText(file, path) != 0) return 0;
    const std::int64_t size = file.Size();
    // Block by block from the end: the last marker is in the last verse's reach.
    constexpr std::int64_t kBlock = 4096;
    std::string block;
    for (std::int64_t end = size; end > 0;) {
        const std::int64_t start = std::max<std::int64_t>(0, end - kBlock);
        // The block reaches a marker's numbers past its own end.
        const std::int64_t length = std::min<std::int64_t>(
            size - start, end - start + booktext::kMarkerFillerBytes + booktext::kMaxNumberBytes);
        block.resize(static_cast<std::size_t>(length));
        IoResult got = file.ReadAt(start, block.data(), block.size());
        if (got.error != 0) return 0;
        block.resize(got.count);
        const std::size_t marker = std::string_view(block)
                                       .substr(0, static_cast<std::size_t>(end - start))
                                       .rfind(static_cast<char>(booktext::kVerseMarker));
        if (marker != std::string_view::npos) {
            std::string_view numbers = std::string_view(block).substr(
                std::min(block.size(), marker + 1 + booktext::kMarkerFillerBytes));
            numbers = numbers.substr(
                0, std::min<std::size_t>(numbers.find(':'), booktext::kMaxNumberBytes));
            return booktext::MarkerNumber(numbers);
        }
        end = start;
    }
    file.Close();  // read only
    return 0;
}

}  // namespace zd::finder

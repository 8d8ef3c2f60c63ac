#include "finder/search/verse_walk.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/dos_error.h"
#include "platform/file.h"

namespace zd::finder {

using platform::BlockReader;
using platform::DosErrorText;
using platform::File;
using platform::IoResult;

namespace {

constexpr bool ReadsAsBlank(unsigned char b) { return b <= ' ' || b == 127; }

// Byte by byte: every control byte a blank, runs of blanks made one, trimmed.
std::string CollapseBlanks(std::string_view raw) {
    std::string text;
    text.reserve(raw.size());
    bool blank = false;
    for (char ch : raw) {
        if (ReadsAsBlank(static_cast<unsigned char>(ch))) {
            blank = !text.empty();
            continue;
        }
        if (blank) text.push_back(' ');
        blank = false;
        text.push_back(ch);
    }
    return text;
}

}  // namespace

std::string OneLine(std::string_view raw) {
    // Nearly every verse has single blanks between its words and its line end behind: trimmed,
    // it is the line once its control bytes are blanks, made 16 bytes at a time. Every verse of
    // --text passes here.
    std::size_t from = 0, to = raw.size();
    while (from < to && ReadsAsBlank(static_cast<unsigned char>(raw[from]))) ++from;
    while (to > from && ReadsAsBlank(static_cast<unsigned char>(raw[to - 1]))) --to;
    std::string text(raw.substr(from, to - from));
    char* const bytes = text.data();
    const std::size_t size = text.size();
    unsigned blanks = 0, last_blank = 0;  // where they stand; the previous byte was one
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, space), v),
                                           _mm_cmpeq_epi8(v, _mm_set1_epi8(127)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i),
                         _mm_or_si128(_mm_andnot_si128(blank, v), _mm_and_si128(blank, space)));
        const auto at = static_cast<unsigned>(_mm_movemask_epi8(blank));
        blanks |= (at & (at >> 1)) | (at & last_blank);
        last_blank = at >> 15;
    }
#endif
    for (; i < size; ++i) {
        const unsigned at = ReadsAsBlank(static_cast<unsigned char>(bytes[i]));
        if (at != 0) bytes[i] = ' ';
        blanks |= at & last_blank;
        last_blank = at;
    }
    if (blanks != 0) return CollapseBlanks(raw);  // two blanks in a row somewhere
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

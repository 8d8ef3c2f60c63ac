/*
 * Writes and reads the file of original verse texts. For writing, AppendOriginalLine collects the
 * lines of a book, and OriginalTextFile joins the books behind the index that OriginalTextIndex
 * computes from their sizes. For reading, the constructor takes in the index alone, and Find has
 * LoadBook fetch the lines of one book, which stay in memory until another is asked for. Both
 * sides share Key and VerseTextHash: changing either makes Find miss verses in files already
 * written.
 */
#include "booktext/original_text.h"

#include <cstdio>
#include <cstdlib>

namespace zd::booktext {

using platform::IoResult;

namespace {

constexpr std::string_view kHeader = "zandore original text 1, ";
constexpr std::size_t kIndexLine = 15;  // "BBB OOOOOOOOOO\n"
constexpr std::size_t kKey = 7;         // "CCC:VVV"

// Zero padding makes byte order equal number order up to 999, which the binary search in Find
// relies on: "002:010" sorts before "010:002".
std::string Key(int chapter, int verse) {
    char key[16];
    std::snprintf(key, sizeof key, "%03d:%03d", chapter, verse);
    return key;
}

}  // namespace

std::uint32_t VerseTextHash(std::string_view text) {
    // Over the text as a reader shows it on one line: control bytes as blanks, each run of
    // blanks one blank, none at either end.
    std::uint32_t h = 2166136261u;
    auto add = [&](unsigned char c) {
        h ^= c;
        h *= 16777619u;
    };
    bool blank = false, any = false;
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (c <= ' ' || c == 127) {
            // A blank is only noted here and hashed once a later visible byte arrives, so trailing
            // blanks never count; before the first visible byte `any` is false, which drops
            // leading ones. "\tIn  the " hashes like "In the".
            blank = any;
            continue;
        }
        if (blank) add(' ');
        blank = false;
        any = true;
        add(c);
    }
    return h;
}

void AppendOriginalLine(std::string& lines, int chapter, int verse, std::string_view book_text,
                        std::string_view text) {
    char head[32];
    std::snprintf(head, sizeof head, "%s %08x ", Key(chapter, verse).c_str(),
                  static_cast<unsigned>(VerseTextHash(book_text)));
    lines += head;
    // The cast keeps UTF-8 bytes from 128 up, which a signed char would make negative and so turn
    // into blanks.
    for (char c : text) lines.push_back(static_cast<unsigned char>(c) < 32 || c == 127 ? ' ' : c);
    lines.push_back('\n');
}

std::string OriginalTextIndex(const std::vector<std::int64_t>& sizes) {
    std::string out = std::string(kHeader) + std::to_string(sizes.size()) + " books\n";
    // Offsets count from the start of the file, so the first book begins behind header and index.
    // Sizes 100, 0, 50 give a header of 33 bytes and an index of 45, hence offsets 78, 0 and 178.
    std::int64_t at = static_cast<std::int64_t>(out.size() + kIndexLine * sizes.size());
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        char line[64];
        std::snprintf(line, sizeof line, "%03zu %010lld\n", k + 1,
                      static_cast<long long>(sizes[k] == 0 ? 0 : at));
        out += line;
        at += sizes[k];
    }
    return out;
}

std::string OriginalTextFile(const std::vector<std::string_view>& books) {
    std::vector<std::int64_t> sizes;
    std::size_t size = 0;
    for (std::string_view lines : books) {
        sizes.push_back(static_cast<std::int64_t>(lines.size()));
        size += lines.size();
    }
    std::string out = OriginalTextIndex(sizes);
    // Made whole, once: a Bible's is megabytes, which growing by doubling would hold twice.
    out.reserve(out.size() + size);
    for (std::string_view lines : books) out += lines;
    return out;
}

// Every early return leaves offsets_ empty, and Find then turns down any book number.
OriginalText::OriginalText(std::string_view dos_name) {
    if (file_.OpenRead(dos_name) != 0) return;
    std::int64_t size = file_.Size();
    std::string head(64, '\0');
    IoResult r = file_.ReadAt(0, head.data(), head.size());
    // A small file may be shorter than 64 bytes, so a short read is accepted here, unlike for the
    // index below.
    head.resize(r.error == 0 ? r.count : 0);
    std::size_t eol = head.find('\n');
    if (eol == std::string::npos || !head.starts_with(kHeader)) return;
    int books = std::atoi(head.c_str() + kHeader.size());
    if (books <= 0 || books > 999) return;
    std::string index(kIndexLine * static_cast<std::size_t>(books), '\0');
    r = file_.ReadAt(static_cast<std::int64_t>(eol + 1), index.data(), index.size());
    if (r.error != 0 || r.count != index.size()) return;
    std::vector<std::int64_t> offsets;
    for (int k = 0; k < books; ++k) {
        std::string_view line(index.data() + kIndexLine * static_cast<std::size_t>(k), kIndexLine);
        if (line[3] != ' ' || line[14] != '\n') return;
        offsets.push_back(std::atoll(std::string(line.substr(4, 10)).c_str()));
    }
    // The file size closes the list as the end of the last book, so offsets_ has one element more
    // than there are books.
    offsets.push_back(size);
    offsets_ = std::move(offsets);
}

bool OriginalText::LoadBook(int book) {
    if (book == loaded_) return true;
    // Cleared before anything can fail, so that a failed load is not taken for a loaded book next
    // time.
    loaded_ = 0;
    lines_.clear();
    std::int64_t from = offsets_[static_cast<std::size_t>(book - 1)];
    if (from <= 0) return false;
    // The book ends where the next book with verses begins.
    std::int64_t to = offsets_.back();
    // Element `book` is already the following book, as the list counts from 0. With offsets 78, 0,
    // 178 and file size 228, book 1 skips the empty book 2 and ends at 178.
    for (std::size_t k = static_cast<std::size_t>(book); k + 1 < offsets_.size(); ++k) {
        if (offsets_[k] > 0) {
            to = offsets_[k];
            break;
        }
    }
    if (to <= from || to - from > (64 << 20)) return false;
    lines_.resize(static_cast<std::size_t>(to - from));
    IoResult r = file_.ReadAt(from, lines_.data(), lines_.size());
    if (r.error != 0 || r.count != lines_.size()) {
        lines_.clear();
        return false;
    }
    loaded_ = book;
    return true;
}

// The view returned points into lines_ and holds only until a call loads another book.
std::optional<std::string_view> OriginalText::Find(int book, int chapter, int verse,
                                                   std::string_view book_text) {
    if (book < 1 || static_cast<std::size_t>(book) >= offsets_.size() || !LoadBook(book)) {
        return std::nullopt;
    }
    const std::string key = Key(chapter, verse);
    // The lines are in verse order: a binary search over line starts.
    std::string_view all(lines_);
    std::size_t lo = 0, hi = all.size();
    // lo and hi stay on line starts or the end of the text: lines before lo have smaller keys,
    // those from hi on do not.
    while (lo < hi) {
        std::size_t mid = lo + (hi - lo) / 2;
        // Searching back from mid - 1 keeps a mid that hits a line end within the line it closes.
        std::size_t start = mid == 0 ? 0 : all.rfind('\n', mid - 1);
        start = start == std::string_view::npos || mid == 0 ? 0 : start + 1;
        std::string_view line_key = all.substr(start, kKey);
        if (line_key < key) {
            std::size_t end = all.find('\n', start);
            lo = end == std::string_view::npos ? all.size() : end + 1;
        } else {
            hi = start;
        }
    }
    if (lo >= all.size() || all.substr(lo, kKey) != key) return std::nullopt;
    std::size_t end = all.find('\n', lo);
    std::string_view line = all.substr(lo, end == std::string_view::npos ? end : end - lo);
    // Behind the 7-byte key come a blank, eight hash digits and another blank, so the text starts
    // at byte 17 and may be empty.
    if (line.size() < kKey + 10 || line[kKey] != ' ' || line[kKey + 9] != ' ') return std::nullopt;
    char hash[12];
    std::snprintf(hash, sizeof hash, "%08x", static_cast<unsigned>(VerseTextHash(book_text)));
    if (line.substr(kKey + 1, 8) != hash) return std::nullopt;
    return line.substr(kKey + 10);
}

}  // namespace zd::booktext

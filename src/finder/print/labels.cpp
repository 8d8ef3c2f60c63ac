#include "finder/print/labels.h"

#include <charconv>
#include <vector>

#include "finder/folder.h"

namespace zd::finder {

std::string BookLabel(int book) {
    if (book >= 1 && book <= BookList.BookCount) {
        std::string label = BookList.BookAbbrev[book];
        if (label.empty()) label = BookList.BookFile[book];
        // A control byte from ConBooks.txt must not reach the terminal as a command.
        for (char& c : label) {
            auto b = static_cast<unsigned char>(c);
            if (b < 32 || b == 127 || (b >= 128 && b < 160)) c = '?';
        }
        return label;
    }
    std::string label = "#";
    label += std::to_string(book);
    return label;
}

std::string VerseLabel(const Verse& verse) {
    // Appended to the book's label in place: a line of zdfind's output begins with one.
    std::string label = BookLabel(verse.book);
    char numbers[16];
    char* end = numbers;
    *end++ = ' ';
    end = std::to_chars(end, numbers + sizeof numbers, verse.chapter).ptr;
    *end++ = ':';
    end = std::to_chars(end, numbers + sizeof numbers, verse.verse).ptr;
    label.append(numbers, end);
    return label;
}

std::string CountLine(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " verse" : " verses");
}

std::string DumpLine(const concordance::ConcordanceEntry& entry) {
    // Words from zdbuild are a-z and the apostrophe; a converted file may hold any byte up to
    // 253, which is escaped so that every entry stays one line.
    std::string line = concordance::Printable(entry.word);
    line.push_back('\t');
    std::vector<Verse> verses;
    AppendVerses(entry.references, verses);
    for (std::size_t i = 0; i < verses.size(); ++i) {
        if (i > 0) line += ", ";
        line += VerseLabel(verses[i]);
    }
    return line;
}

std::string BlockLabel(std::string_view dir) { return "==> " + std::string(dir) + " <=="; }

}  // namespace zd::finder

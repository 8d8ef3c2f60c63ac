/*
 * Supplies the steps of a word lookup and the text it shows. ParseQuery turns an argument into a
 * word or prefix, and Matches and PassedBy test concordance words against it. AppendVerses unpacks
 * the references of the entries, Normalise puts them into the sorted, duplicate-free form that
 * Intersect relies on, and the label and chart functions make output lines. Book labels come from
 * the shared BookList, which must belong to the concordance being shown.
 */
#include "finder/finder.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "booktext/words.h"
#include "finder/books.h"
#include "settings/settings.h"

namespace zd::finder {

// The word is cut to the maximum length only after it has been read, so `rest` begins behind the
// word as typed and the cut-off letters are not mistaken for a second word.
std::string RecordedWord(std::string_view text, std::string_view* rest) {
    booktext::TextCursor at{text};
    while (at.i < text.size() && at.At() <= booktext::kBlank) at.Advance();
    std::string word;
    booktext::ReadWord(at, [&](std::uint8_t c) { word.push_back(static_cast<char>(c)); });
    if (at.i < text.size()) at.Advance();  // the end is consumed with the word
    if (word.size() > booktext::kMaxWordLength) word.resize(booktext::kMaxWordLength);
    // std::string_view::substr throws when its start lies beyond the end, so the position is
    // capped at the size.
    if (rest != nullptr) *rest = text.substr(std::min(at.i, text.size()));
    return word;
}

bool ParseQuery(std::string_view argument, Query& query, std::string& problem) {
    query.typed = std::string(argument);
    // The star is taken off before the word is read: "lov*" becomes the prefix "lov", while "*"
    // alone leaves no word and is refused below.
    query.prefix = !argument.empty() && argument.back() == '*';
    if (query.prefix) argument.remove_suffix(1);
    std::string_view rest;
    query.word = RecordedWord(argument, &rest);
    if (query.word.empty()) {
        problem = "\"" + query.typed + "\" holds no word to look up";
        return false;
    }
    // Only letters count as a second word, so "love," passes and "love god" does not.
    if (std::any_of(rest.begin(), rest.end(),
                    [](char c) { return booktext::IsLetter(static_cast<std::uint8_t>(c)); })) {
        problem =
            "\"" + query.typed + "\" is more than one word; give each word as its own argument";
        return false;
    }
    return true;
}

// Adds to `out` without clearing it, so the entries of several words can be gathered in one list
// before Normalise. A tail too short for a whole reference is ignored.
void AppendVerses(std::string_view bytes, std::vector<Verse>& out) {
    for (std::size_t i = 0; i + kReferenceSize <= bytes.size(); i += kReferenceSize) {
        out.push_back({static_cast<std::uint8_t>(bytes[i]), static_cast<std::uint8_t>(bytes[i + 1]),
                       static_cast<std::uint8_t>(bytes[i + 2])});
    }
}

void Normalise(std::vector<Verse>& verses) {
    // A single entry is already in order; the merge of a prefix's words is not.
    if (!std::is_sorted(verses.begin(), verses.end())) std::sort(verses.begin(), verses.end());
    // std::unique drops only neighbouring duplicates, which is why the list must be sorted first.
    verses.erase(std::unique(verses.begin(), verses.end()), verses.end());
}

// Both lists must have been through Normalise, since std::set_intersection needs sorted input. The
// result is again sorted and free of duplicates, so it can be intersected with the next word's
// list.
std::vector<Verse> Intersect(const std::vector<Verse>& a, const std::vector<Verse>& b) {
    std::vector<Verse> both;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
    return both;
}

bool Matches(const Query& query, std::string_view word) {
    return query.prefix ? word.starts_with(query.word) : word == query.word;
}

// True once no later word can match, provided that the words come in CompareWords order. For
// "lov*", "love" is behind the prefix but still matches, so it gives false; "low" gives true. For
// "love" without a star, "loved" already gives true.
bool PassedBy(const Query& query, std::string_view word) {
    // The words that begin with a prefix stand together, right behind the prefix itself.
    return CompareWords(word, query.word) > 0 && !(query.prefix && word.starts_with(query.word));
}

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
    // A concordance may name a book that the list does not have; its number is shown instead, as
    // in "#70".
    std::string label = "#";
    label += std::to_string(book);
    return label;
}

std::string VerseLabel(const Verse& verse) {
    return BookLabel(verse.book) + " " + std::to_string(verse.chapter) + ":" +
           std::to_string(verse.verse);
}

std::string CountLine(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " verse" : " verses");
}

std::string DumpLine(const ConcordanceEntry& entry) {
    // Words from zdbuild are a-z and the apostrophe; a converted file may hold any byte up to
    // 253, which is escaped so that every entry stays one line.
    std::string line = Printable(entry.word);
    line.push_back('\t');
    std::vector<Verse> verses;
    AppendVerses(entry.references, verses);
    for (std::size_t i = 0; i < verses.size(); ++i) {
        if (i > 0) line += ", ";
        line += VerseLabel(verses[i]);
    }
    return line;
}

// Label and count columns are as wide as their longest content, and the bars share what is left of
// `width`. With labels of 3, counts of 4 and a width of 80, bars get 80 - 9 = 71 columns.
std::vector<std::string> BarChart(const std::vector<ChartRow>& rows, int width) {
    std::size_t label_width = 0, count_width = 0;
    std::uint64_t most = 0;
    for (const ChartRow& row : rows) {
        label_width = std::max(label_width, row.label.size());
        count_width = std::max(count_width, std::to_string(row.count).size());
        most = std::max(most, row.count);
    }
    // label, blank, count, blank, bar; a screen too narrow still gets a bar of one column.
    long bar_width = static_cast<long>(width) - static_cast<long>(label_width + count_width + 2);
    // The subtraction above is done in signed numbers, so a screen too narrow gives a negative
    // value here and not a huge one.
    bar_width = std::max(bar_width, 1L);
    std::vector<std::string> lines;
    for (const ChartRow& row : rows) {
        std::string line = row.label;
        line.append(label_width - row.label.size() + 1, ' ');
        std::string count = std::to_string(row.count);
        line.append(count_width - count.size(), ' ');
        line += count;
        std::uint64_t bar = 0;
        if (row.count > 0 && most > 0) {
            // Rounded to the nearest column, and never less than one for a book that has any.
            bar = (row.count * static_cast<std::uint64_t>(bar_width) * 2 + most) / (most * 2);
            bar = std::max<std::uint64_t>(bar, 1);
        }
        // A count of 0 gets neither a bar nor the blank before it, so its line ends with the
        // number.
        if (bar > 0) {
            line.push_back(' ');
            line.append(bar, '#');
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// A usable `columns_env` wins over the terminal's own width, and 80 is the last resort. Empty
// text, 0 or any character other than a digit makes it unusable as a whole, so "120x" is not read
// as 120.
int OutputWidth(const char* columns_env, int terminal_columns) {
    if (columns_env != nullptr && *columns_env != '\0') {
        long value = 0;
        bool digits = true;
        for (const char* p = columns_env; *p != '\0'; ++p) {
            // The limit is tested before the next digit is added, so the value stays at or below
            // 1000009 and fits both long and int.
            if (*p < '0' || *p > '9' || value > 100000) {
                digits = false;
                break;
            }
            value = value * 10 + (*p - '0');
        }
        if (digits && value > 0) return static_cast<int>(value);
    }
    return terminal_columns > 0 ? terminal_columns : 80;
}

std::string OneLine(std::string_view raw) {
    std::string text;
    bool blank = false;
    for (char ch : raw) {
        auto next = static_cast<unsigned char>(ch);
        if (next < 32 || next == 127) next = ' ';
        if (next == ' ') {
            // A blank is only remembered here and written when another character follows. Runs
            // thus shrink to one blank, and those at either end vanish: "  In\r\n the " becomes
            // "In the".
            blank = !text.empty();
            continue;
        }
        if (blank) text.push_back(' ');
        blank = false;
        text.push_back(static_cast<char>(next));
    }
    return text;
}

// Returns 0 or the error of the open or of the reading. After a read error `wanted` may be filled
// in part, so the result must be checked before the texts are used.
int ReadVerseTexts(std::string_view path, std::vector<VerseText>& wanted) {
    File file;
    int error = file.OpenRead(path);
    if (error != 0) return error;
    BlockReader reader(file);
    CollectVerseTexts(reader, wanted);
    // The reader keeps a failure to itself while the texts are collected, so it has to be asked
    // afterwards; otherwise a broken read would look like the end of the file.
    int read_error = reader.error();
    file.Close();  // opened for reading only: a failing close loses nothing
    return read_error;
}

}  // namespace zd::finder

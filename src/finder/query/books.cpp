/*
 * Turns book names, --in values and --show references into book numbers and spans of verses,
 * measured against the shared BookList. BookNames builds its table from BookList when constructed
 * and reads the list again in Find, so the list must be filled first and stay unchanged
 * afterwards. ParseRanges tries each part of a value as whole books and passes the rest, joined
 * into lists, to the same ParseReferences that reads references on their own. Failures come back
 * as false with a text in `problem`.
 */
#include "finder/query/books.h"

#include "books/book_names.h"
#include "books/canon.h"
#include "finder/folder.h"
#include "platform/text.h"

namespace zd::finder {

using platform::SameIgnoringCase;

namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Stem(std::string_view file) {
    // Only the last dot counts: "a.b.txt" gives "a.b", and a name without a dot comes back whole.
    std::size_t dot = file.rfind('.');
    return dot == std::string_view::npos ? file : file.substr(0, dot);
}

}  // namespace

// Slot 0 stands for no book, hence one slot more than there are books in the canon. The
// abbreviation is tried before the file name's stem, and when two books of the list claim the same
// place the first one keeps it.
BookNames::BookNames() : standard_(books::CanonBookCount() + 1, 0) {
    for (int k = 1; k <= BookList.BookCount; ++k) {
        int standard = books::FindBook(BookList.BookAbbrev[k]);
        if (standard == 0) standard = books::FindBook(Stem(BookList.BookFile[k]));
        if (standard > 0 && standard < static_cast<int>(standard_.size()) &&
            standard_[standard] == 0)
            standard_[standard] = k;
    }
}

int BookNames::FromStandard(int book) const {
    return book >= 1 && book < static_cast<int>(standard_.size()) ? standard_[book] : 0;
}

bool BookNames::OneChapter(int book) const {
    // Their places in the built-in order of the 66.
    for (int standard : {31, 57, 63, 64, 65}) {
        // FromStandard gives 0 for a book the list lacks, so without the test for 0 an unknown
        // book would count as a book of one chapter.
        if (book != 0 && FromStandard(standard) == book) return true;
    }
    return false;
}

int BookNames::Find(std::string_view name) const {
    name = Trim(name);
    if (name.empty()) return 0;
    // All abbreviations are tried before any file name, so the abbreviation of a late book wins
    // over the same file name of an earlier one. The general names come last, so the list's own
    // names take precedence.
    for (int k = 1; k <= BookList.BookCount; ++k) {
        if (SameIgnoringCase(name, BookList.BookAbbrev[k])) return k;
    }
    for (int k = 1; k <= BookList.BookCount; ++k) {
        const std::string& file = BookList.BookFile[k];
        if (SameIgnoringCase(name, file) || SameIgnoringCase(name, Stem(file))) return k;
    }
    return FromStandard(books::FindBook(name));
}

namespace {

// Adds a part that names whole books: OT, NT, a book or FROM-TO. False, with `problem` empty,
// when the part names no books (it is read as chapters and verses then); false with `problem`
// set for books in the wrong order or a testament the list has none of.
bool AddBooks(std::string_view part, const BookNames& names, BookSet& set, std::string& problem) {
    // The books are gathered here first and reach `set` only at the end, so a part that fails
    // leaves the set as it was.
    std::vector<int> books;
    if (SameIgnoringCase(part, "OT") || SameIgnoringCase(part, "NT")) {
        bool old = SameIgnoringCase(part, "OT");
        for (int b = old ? 1 : 40; b <= (old ? 39 : 66); ++b) {
            if (int k = names.FromStandard(b); k != 0) books.push_back(k);
        }
        if (books.empty()) {
            problem = "--in " + std::string(part) + ": the book list has none of its books";
            return false;
        }
    } else {
        // A hyphen parts the two ends; no book name holds one.
        std::size_t dash = part.find('-');
        // Without a hyphen `dash` is npos, so `first` is the whole part and both ends are the same
        // book.
        std::string_view first = part.substr(0, dash);
        std::string_view last = dash == std::string_view::npos ? first : part.substr(dash + 1);
        int from = names.Find(first), to = names.Find(last);
        // One unknown end is enough to give the part up without an error. "Gen 1:1-3" is cut into
        // "Gen 1:1" and "3" here, which is why `problem` has to stay empty: the caller then reads
        // the part as verses.
        if (from == 0 || to == 0) return false;
        if (from > to) {
            problem = "--in " + std::string(part) + ": the books are in the wrong order";
            return false;
        }
        for (int k = from; k <= to; ++k) books.push_back(k);
    }
    // A whole book passes BookSet::Contains before its spans are looked at, so spans of the same
    // book from other parts do no harm.
    for (int k : books) set.has[k] = set.whole[k] = true;
    return true;
}

// A trial run on a scratch set. A part with an error of its own, such as books in the wrong order,
// also counts as naming books, so it ends a list of verses and ParseRanges then reports its error.
bool NamesBooks(std::string_view part, const BookNames& names) {
    BookSet scratch;
    std::string problem;
    return AddBooks(part, names, scratch, problem) || !problem.empty();
}

// Adds chapters and verses ("Ps 63", "Mt 5-7, Gen 1:1,3") read as --show reads them.
bool AddVerses(std::string_view text, const BookNames& names, const LastChapterOf& last_chapter,
               BookSet& set, std::string& problem) {
    std::vector<Reference> references;
    if (!ParseReferences({std::string(text)}, names, references, problem)) {
        problem = "--in: " + problem;
        return false;
    }
    for (const Reference& r : references) {
        // Testing the end is enough, as ParseReferences refuses a span whose end lies before its
        // start. With no callback, or a last chapter of 0, the test is skipped. With a last
        // chapter of 50, "Gen 49-51" is refused.
        if (int last = last_chapter ? last_chapter(r.book) : 0; last > 0 && r.to_chapter > last) {
            const std::string& abbrev = BookList.BookAbbrev[static_cast<std::size_t>(r.book)];
            problem =
                "--in: \"" + r.typed + "\": the text of " +
                (abbrev.empty() ? BookList.BookFile[static_cast<std::size_t>(r.book)] : abbrev) +
                " ends at chapter " + std::to_string(last);
            return false;
        }
        // A chapter's title (verse 0, where the text keeps one) goes with its verse 1.
        const int from_verse = r.from_verse == 1 ? 0 : r.from_verse;
        set.has[r.book] = true;
        // Chapter and verse are packed so that plain number order is reading order. "Gen 1:1-2:3"
        // becomes 256 (1:0) to 515 (2:3), and verse 1:31, which is 287, falls between them.
        set.parts.push_back({static_cast<std::uint8_t>(r.book),
                             static_cast<std::uint16_t>(r.from_chapter << 8 | from_verse),
                             static_cast<std::uint16_t>(r.to_chapter << 8 | r.to_verse)});
    }
    return true;
}

}  // namespace

bool ParseRanges(const std::vector<std::string>& ranges, const BookNames& names, BookSet& set,
                 std::string& problem, const LastChapterOf& last_chapter) {
    // `problem` must be empty on entry, because a text left in it would be taken for an error of
    // AddBooks. With no ranges the set keeps `all`; after a failure it may still hold the parts
    // already added.
    for (const std::string& given : ranges) {
        set.all = false;
        // The parts between the separators, each with the separator behind it.
        std::vector<std::string_view> parts;
        std::string_view rest = given;
        for (;;) {
            std::size_t cut = rest.find_first_of(",;");
            // The separator stays on the part because ParseReferences treats a comma differently
            // from a semicolon: only a comma lets a bare number go on in the book before.
            parts.push_back(rest.substr(0, cut == std::string_view::npos ? cut : cut + 1));
            if (cut == std::string_view::npos) break;
            rest.remove_prefix(cut + 1);
        }
        auto bare = [](std::string_view part) {
            if (!part.empty() && (part.back() == ',' || part.back() == ';')) part.remove_suffix(1);
            return Trim(part);
        };
        for (std::size_t i = 0; i < parts.size();) {
            std::string_view part = bare(parts[i]);
            // A separator at the end leaves an empty last part, so "Gen," is refused just as
            // "Gen,,Exo" and an empty value are.
            if (part.empty()) {
                problem = "--in " + given + ": an empty range";
                return false;
            }
            if (AddBooks(part, names, set, problem)) {
                ++i;
                continue;
            }
            if (!problem.empty()) return false;
            // Chapters and verses: this part and the next ones that name no books, as one list
            // ("Gen 1:1,3" is verses 1 and 3).
            std::size_t j = i + 1;
            // For "Gen 1:1,3;OT" the run takes "Gen 1:1," and "3;" and stops at "OT". An empty
            // part stops it too, so that the outer loop reports it.
            while (j < parts.size() && !bare(parts[j]).empty() &&
                   !NamesBooks(bare(parts[j]), names))
                ++j;
            std::string text;
            for (std::size_t k = i; k < j; ++k) text += parts[k];
            if (!AddVerses(text, names, last_chapter, set, problem)) return false;
            i = j;
        }
    }
    return true;
}

namespace {

// Reads a number of 1 to 255 at text[i]; false when there is none or it is out of range.
bool ReadNumber(std::string_view text, std::size_t& i, std::uint8_t& number) {
    std::size_t start = i;
    int value = 0;
    while (i < text.size() && IsDigit(text[i])) {
        value = value * 10 + (text[i] - '0');
        // Leaving at the first value above 255 keeps a long row of digits from overflowing
        // `value`. On failure `number` is unchanged, but `i` may have moved past some digits.
        if (value > 255) return false;
        ++i;
    }
    if (i == start || value == 0) return false;
    number = static_cast<std::uint8_t>(value);
    return true;
}

}  // namespace

bool ParseReferences(const std::vector<std::string>& arguments, const BookNames& names,
                     std::vector<Reference>& references, std::string& problem) {
    std::string text;
    for (const std::string& argument : arguments) {
        // The joining blank is a separator like any other, so the arguments Gen and 1:1 read the
        // same as "Gen 1:1", and a comma at the end of one argument acts on the next.
        if (!text.empty()) text.push_back(' ');
        text += argument;
    }
    auto separator = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == ';'; };
    std::size_t i = 0;
    for (;;) {
        bool comma = false;
        for (; i < text.size() && separator(text[i]); ++i) {
            if (text[i] == ',') comma = true;
        }
        if (i == text.size()) break;
        const std::size_t start = i;
        // After a comma a number goes on in the book before: "Gen 1:1,3" (more verses of the
        // chapter), "John 3:16, 4:1" (a chapter and verse), "Ps 23, 24" (more chapters). "1 John"
        // after a comma still names a book, as a letter follows its number.
        int carried = 0;
        if (comma && !references.empty() && IsDigit(text[i])) {
            std::size_t j = i;
            while (j < text.size() && IsDigit(text[j])) ++j;
            // `j` stands behind the digits and `k` behind the blanks after them. For "1 John" `k`
            // is at the J, so a book follows; for "24-25" it is at the hyphen, so none does.
            std::size_t k = j;
            while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
            const bool book_follows = k < text.size() && !IsDigit(text[k]) && !separator(text[k]) &&
                                      text[k] != '-' && text[k] != ':';
            const Reference& before = references.back();
            const bool whole_chapters = before.from_verse == 1 && before.to_verse == 255;
            // A colon right after the digits makes the number a chapter. Otherwise it is a chapter
            // if whole chapters came before, and a verse if the span before lies within one
            // chapter. After a span over several chapters, such as "Ps 23:1-24:2", a bare number
            // carries nothing and is read as the start of a book name.
            if (j < text.size() && text[j] == ':') {
                carried = before.book;
            } else if (!book_follows && whole_chapters) {
                carried = before.book;
            } else if (!book_follows && before.from_verse != 0 &&
                       before.from_chapter == before.to_chapter) {
                // The copy brings the book and the chapter along: after "Gen 1:1" the number 3
                // becomes Gen 1:3 to 1:3. `typed` is replaced, so it holds just the "3".
                Reference ref = before;
                bool ok = ReadNumber(text, i, ref.from_verse);
                ref.to_verse = ref.from_verse;
                if (ok && i < text.size() && text[i] == '-') {
                    ++i;
                    ok = ReadNumber(text, i, ref.to_verse) && ref.to_verse >= ref.from_verse;
                }
                if (!ok || (i < text.size() && !separator(text[i]))) {
                    problem = '"';
                    problem += Trim(std::string_view(text).substr(start));
                    problem += "\": not a verse or a verse range";
                    return false;
                }
                ref.typed = std::string(std::string_view(text).substr(start, i - start));
                references.push_back(std::move(ref));
                continue;
            }
        }
        Reference ref;
        if (carried != 0) {
            ref.book = carried;
        } else {
            // The book: a leading ordinal, then everything up to the first digit behind a letter.
            while (i < text.size() && IsDigit(text[i])) ++i;
            while (i < text.size() && !IsDigit(text[i])) ++i;
            // In "1 John 3:16" the first loop passes the 1 and the second stops at the 3, which
            // leaves "1 John". Without the first loop the name would end before it began.
            std::string_view book_name = Trim(std::string_view(text).substr(start, i - start));
            ref.book = names.Find(book_name);
            if (ref.book == 0) {
                problem = "no book \"" + std::string(book_name) + "\" in the book list";
                return false;
            }
        }
        // Starts as a whole chapter: "John 3" is 3:1 to 3:255, and a colon or hyphen then narrows
        // or widens it.
        bool ok = ReadNumber(text, i, ref.from_chapter);
        ref.from_verse = 1;
        ref.to_chapter = ref.from_chapter;
        ref.to_verse = 255;
        bool whole_chapter = true;
        if (ok && i < text.size() && text[i] == ':') {
            ++i;
            ok = ReadNumber(text, i, ref.from_verse);
            ref.to_verse = ref.from_verse;
            whole_chapter = false;
        }
        if (ok && i < text.size() && text[i] == '-') {
            ++i;
            // What this number means depends on what follows it, so it is read before it is
            // stored. In "Ps 23:1-24:2" the colon after 24 makes it the last chapter, with 2 as
            // the last verse.
            std::uint8_t number = 0;
            ok = ReadNumber(text, i, number);
            if (ok && i < text.size() && text[i] == ':') {
                ++i;
                ref.to_chapter = number;
                ok = ReadNumber(text, i, ref.to_verse);
            } else if (whole_chapter) {
                ref.to_chapter = number;  // John 3-4: two whole chapters
            } else {
                ref.to_verse = number;  // Gen 1:1-3: verses of one chapter
            }
        }
        // A book of one chapter takes one number as its verse: "Jude 3", "3 John 4", "Phm 5-7".
        if (ok && whole_chapter && names.OneChapter(ref.book)) {
            // "Jude 3" arrives as chapter 3, verses 1 to 255, and leaves as 1:3 to 1:3. The verses
            // must be copied before the chapters are set to 1.
            ref.from_verse = ref.from_chapter;
            ref.to_verse = ref.to_chapter;
            ref.from_chapter = ref.to_chapter = 1;
        }
        ref.typed = std::string(Trim(std::string_view(text).substr(start, i - start)));
        // A reference has to end at a separator or at the end of the text, so "John 3:16x" is
        // refused although its numbers were read.
        if (ok && i < text.size() && !separator(text[i])) ok = false;
        if (ok && (ref.to_chapter < ref.from_chapter ||
                   (ref.to_chapter == ref.from_chapter && ref.to_verse < ref.from_verse))) {
            problem = '"' + ref.typed + "\": the range ends before it begins";
            return false;
        }
        if (!ok) {
            while (i < text.size() && !separator(text[i])) ++i;
            problem = '"';
            problem += Trim(std::string_view(text).substr(start, i - start));
            problem += "\" is not a reference (BOOK CHAPTER[:VERSE][-[CHAPTER:]VERSE])";
            return false;
        }
        references.push_back(std::move(ref));
    }
    return true;
}

}  // namespace zd::finder

// The query's books by name: ranges for --in and references for --show, against the book list in
// use.
//
// A book is named by its abbreviation or file name in the book list (any case), or by any name
// zdimport knows (Genesis, Gen, Gn, GEN, 1 Sam, I Samuel, ...). Those names stand for a place in
// the built-in order of 66 books; they are carried over to the book list by the names it gives
// its own books, so a list in another order or with other books still answers them right.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zd::finder {

// The book list's books (1 to BookCount) as zdfind knows them. Built from BookList.
class BookNames {
  public:
    BookNames();
    // The book of the list that `name` names, or 0.
    int Find(std::string_view name) const;
    // The list's book at place `book` of zdimport's numbering (1 to 66 the built-in order,
    // the books beyond them from 67), or 0 when it has none.
    int FromStandard(int book) const;
    // True for the list's book when it is one of the books of one chapter (Obadiah, Philemon,
    // 2 and 3 John, Jude).
    bool OneChapter(int book) const;

  private:
    std::vector<int> standard_;  // [1..CanonBookCount()] book of the list, or 0
};

// Which books a search covers: every book, or one flag per book number (0 to 255).
struct BookSet {
    bool all = true;
    std::vector<bool> has = std::vector<bool>(256, false);
    bool Contains(int book) const { return all || (book >= 0 && book < 256 && has[book]); }
};

// Turns the --in values into a set: each a comma-separated list of a book, FROM-TO (both ends
// included, in the order of the book list) or OT / NT (the books of the list that are books
// 1-39 / 40-66 of the built-in order). False with `problem` naming the part not understood.
bool ParseRanges(const std::vector<std::string>& ranges, const BookNames& names, BookSet& set,
                 std::string& problem);

// One reference of --show: a book, and a span of verses in it, from (chapter, verse) to
// (chapter, verse), both included. A whole chapter has verses 1 to 255.
struct Reference {
    std::string typed;
    int book = 0;
    std::uint8_t from_chapter = 0, from_verse = 0, to_chapter = 0, to_verse = 0;
};

// Reads references from the arguments, joined with blanks: "GE 1:1", "Gen 1:1-3", "Gen1:1",
// "John 3", "1 John 3:16", "Ps 23:1-24:2", several in a row or separated by ',' or ';'. False
// with `problem` set for a book not known or numbers out of range.
bool ParseReferences(const std::vector<std::string>& arguments, const BookNames& names,
                     std::vector<Reference>& references, std::string& problem);

}  // namespace zd::finder

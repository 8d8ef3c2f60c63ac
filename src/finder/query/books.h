// The query's books by name: ranges for --in and references for --show, against the book list in
// use.
//
// A book is named by its abbreviation or file name in the book list (any case), or by any name
// zdimport knows (Genesis, Gen, Gn, GEN, 1 Sam, I Samuel, ...). Those names stand for a place in
// the built-in order of 66 books; they are carried over to the book list by the names it gives
// its own books, so a list in another order or with other books still answers them right.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "finder/verse.h"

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

// Which verses a search covers: every verse, or one flag per book number (0 to 255) for a book
// that is in, whole or in part; a book in part has its spans of chapters and verses.
struct BookSet {
    bool all = true;
    std::vector<bool> has = std::vector<bool>(256, false);
    std::vector<bool> whole = std::vector<bool>(256, false);
    struct Part {
        std::uint8_t book;
        std::uint16_t from, to;  // chapter << 8 | verse, both ends included
    };
    std::vector<Part> parts;

    // True when some verse of the book is in.
    bool Contains(int book) const { return all || (book >= 0 && book < 256 && has[book]); }
    // True when the verse is in.
    bool Contains(const Verse& v) const {
        if (all || whole[v.book]) return true;
        if (!has[v.book]) return false;
        const auto at = static_cast<std::uint16_t>(v.chapter << 8 | v.verse);
        for (const Part& p : parts) {
            if (p.book == v.book && p.from <= at && at <= p.to) return true;
        }
        return false;
    }
};

// The last chapter of a book of the list as its text has it, or 0 when that is not known.
using LastChapterOf = std::function<int(int book)>;

// Turns the --in values into a set. Each value is a list of parts separated by ';' or ',': a
// book, FROM-TO (both ends included, in the order of the book list), OT / NT (the books of the
// list that are books 1-39 / 40-66 of the built-in order), or chapters and verses as --show
// takes them ("Ps 63", "Mt 5-7", "Gen 1:1-2:3", "Gen 1:1,3"). A chapter beyond the book's last
// (when `last_chapter` tells it) is refused. False with `problem` naming the part not
// understood.
bool ParseRanges(const std::vector<std::string>& ranges, const BookNames& names, BookSet& set,
                 std::string& problem, const LastChapterOf& last_chapter = {});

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

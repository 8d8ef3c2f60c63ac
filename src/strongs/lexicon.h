// The lexicons of Strong's numbers that zdfind shows beside them: the Greek of bibledit-data's
// databases/greekstrong.sqlite (read with SQLite's C library) and the Hebrew of its
// sources/hebrewlexicon/HebrewStrong.xml (read with expat, as a stream). A reader given a file
// that is missing, not what it should be or damaged says so in `problem` and finds nothing; it
// never trusts a length or a field it has not checked.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "strongs/number.h"

namespace zd::strongs {

struct LexiconEntry {
    Number number;
    std::string lemma;            // in its own script: ἀγάπη, רֵאשִׁית
    std::string transliteration;  // agápē, rêʼshîyth
    std::string pronunciation;    // ag-ah'-pay
    std::string gloss;            // the short sense: "love"
    std::string definition;       // the whole sense, plain text
    std::string usage;            // how the KJV renders it
    std::string derivation;       // where the word comes from
};

// Where the lexicons stand: ZANDORE_GREEK_LEXICON and ZANDORE_HEBREW_LEXICON when set, else
// bibledit-data's files.
std::string GreekLexiconPath();
std::string HebrewLexiconPath();

// The entries of `numbers` (those of the file's language) found in each lexicon; `problem` is
// set, and nothing found, when the file cannot be read as that lexicon.
std::map<Number, LexiconEntry> ReadGreekLexicon(const std::string& path,
                                                const std::vector<Number>& numbers,
                                                std::string& problem);
std::map<Number, LexiconEntry> ReadHebrewLexicon(const std::string& path,
                                                 const std::vector<Number>& numbers,
                                                 std::string& problem);

// Both, each for its language; problems (one line each) appended to `problems`, but only for a
// lexicon that a number of its language asked for.
std::map<Number, LexiconEntry> LookUp(const std::vector<Number>& numbers,
                                      std::vector<std::string>& problems);

// The short sense of a definition: up to its first comma, semicolon or bracket, trimmed.
std::string ShortGloss(const std::string& definition);

}  // namespace zd::strongs

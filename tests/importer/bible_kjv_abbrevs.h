// The abbreviations Debian's `bible -f` prints for the 66 books, in the order of the built-in
// book table.
#pragma once

namespace zd::testing_importer {

inline constexpr const char* kBibleKjvAbbrevs[66] = {
    "Ge",    "Exo",  "Lev",  "Num",  "Deu",  "Josh", "Jdgs", "Ruth", "1Sm",  "2Sm",   "1Ki",
    "2Ki",   "1Chr", "2Chr", "Ezra", "Neh",  "Est",  "Job",  "Psa",  "Prv",  "Eccl",  "SSol",
    "Isa",   "Jer",  "Lam",  "Eze",  "Dan",  "Hos",  "Joel", "Amos", "Obad", "Jonah", "Mic",
    "Nahum", "Hab",  "Zep",  "Hag",  "Zec",  "Mal",  "Mat",  "Mark", "Luke", "John",  "Acts",
    "Rom",   "1Cor", "2Cor", "Gal",  "Eph",  "Phi",  "Col",  "1Th",  "2Th",  "1Tim",  "2Tim",
    "Titus", "Phmn", "Heb",  "Jas",  "1Pet", "2Pet", "1Jn",  "2Jn",  "3Jn",  "Jude",  "Rev"};

}  // namespace zd::testing_importer

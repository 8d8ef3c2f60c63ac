// The work files zdbuild's steps write in its working folder, under the names its screens and
// messages show: the scanner writes Garbage, the builder's steps the others. One list, so that
// the driver's check of a book or master named like one of them covers them all.
#pragma once

#include <string>
#include <string_view>

namespace zd::scanner {

inline constexpr std::string_view kTempCordName = "TempCord.txt";  // the word records
inline constexpr std::string_view kBadWordName = "BadWord";        // words without a letter
inline constexpr std::string_view kBookDoneName = "BookDone";      // the books merged this run
inline constexpr std::string_view kGarbageName = "Garbage";        // where a bad byte stood
inline constexpr std::string_view kNewMasterName = "ZanDore.new";  // the master being written

// The sorted run file `letter` ('A' for the first): "ASort.txt".
inline std::string RunFileName(char letter) { return std::string(1, letter) + "Sort.txt"; }

}  // namespace zd::scanner

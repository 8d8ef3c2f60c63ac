// Row 3 of the merge: the master word and the run word, each cut or filled out to 17 columns,
// the cursor left behind them. While the screen is not watched a step only keeps the text, and
// the last one kept is written before any other screen write (Flush): the final screen and every
// message stand as if each step had written it.
#pragma once

#include <string_view>

#include "platform/console.h"

namespace zd::builder {

class WordRow {
  public:
    static constexpr int kWordWidth = 17;

    // The run word's columns, made once for each run record.
    void SetRunWord(std::string_view word) { Columns(word, run_); }
    // The held entry changed: its word's columns are made again at the next Show.
    void MasterChanged() { master_valid_ = false; }
    // A step shows the two words (the master word's columns made once for each entry held).
    void Show(std::string_view master_word);
    // A pass-over keeps the row its last entry's step would have shown.
    void Keep(std::string_view master_word);
    // Writes the kept row, if any.
    void Flush();
    bool watched() const { return watched_; }

  private:
    // Row 3's 34 columns held in 40 bytes, the last 6 always blank: compared 8 at a time.
    static constexpr int kBytes = 40;
    static void Columns(std::string_view word, char* columns);

    char run_[kWordWidth] = {};     // the run word's columns
    char master_[kWordWidth] = {};  // the master word's, when valid
    bool master_valid_ = false;
    const bool watched_ = platform::console::Watched();  // the screen is drawn as it changes
    char line_[kBytes] = {};     // row 3 as the current step shows it, then blanks
    bool line_pending_ = false;  // line_ is not written to the model yet
    char shown_[kBytes] = {};    // row 3 as last written to the model, then blanks
    bool shown_valid_ = false;
};

}  // namespace zd::builder

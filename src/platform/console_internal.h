// Between the screen model and its display (display.cpp); not for the programs.
#pragma once

#include <string>

namespace zd::platform::console::internal {

// Called after every change of the model (set only when the screen is drawn live).
void SetChangeHook(void (*hook)());
// The lines kept since KeepLines, each ended by '\n'; null when none are kept.
const std::string* KeptLines();
// The cursor in whole-screen coordinates.
void CursorOnScreen(int* column, int* row);

}  // namespace zd::platform::console::internal

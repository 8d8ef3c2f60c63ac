// The 80 x 25 text screen, modelled in memory.
//
// The programs write to the model only; showing it is separate (see process.h): on a terminal it
// is drawn live, throttled; otherwise the final screen is printed at exit. Rows and columns count
// from 1. A window is a rectangle of the screen: positions inside it count from its top left
// corner, a cursor position outside it is ignored, and text past its last row scrolls it only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zd::platform::console {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;

// Makes the rectangle (left, top)-(right, bottom), in screen coordinates, the current window and
// puts the cursor at its top left corner. An invalid rectangle is ignored.
void Window(int left, int top, int right, int bottom);
// Clears the current window and puts the cursor at its top left corner.
void ClearWindow();
// Clears the whole screen, makes it the window and homes the cursor.
void ClearScreen();
// Moves the cursor to (column, row) of the current window; ignored when outside it.
void GotoXY(int column, int row);
// Cursor position relative to the current window.
int WhereX();
int WhereY();
// Writes text at the cursor. A character past the window's right edge wraps to the next row;
// CR moves to column 1, LF one row down (scrolling the window at its bottom).
void Write(std::string_view text);
void Write(std::int64_t number);
// Writes text, then moves to column 1 of the next row.
void WriteLine(std::string_view text = {});
// From now on keeps every line written with WriteLine whole, beside the screen: for a program
// whose screen is a report of lines (zdimport). Off a terminal, standard output then gets these
// lines as written, neither cut at 80 columns nor scrolled off, instead of the final screen's
// rows; the terminal and ZANDORE_SCREEN still show the screen.
void KeepLines();

// The whole screen, for tests and for printing: row r (1-based) as exactly 80 characters.
std::string Row(int row);
// Set when the model changed since the last call, then cleared.
bool TakeDirty();
// True when the model is drawn as it changes (a live terminal). Otherwise only the final screen
// shows it, so a step that rewrites the same cells many times may keep its text and write the
// last of it before anything else is written to the screen or the program ends.
bool Watched();

}  // namespace zd::platform::console

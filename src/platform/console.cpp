#include "platform/console.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/console_internal.h"

namespace zd::platform::console {
namespace {

struct Screen {
    std::array<std::array<char, kColumns>, kRows> cells;
    int left = 1, top = 1, right = kColumns, bottom = kRows;  // current window, screen coords
    int x = 1, y = 1;                                         // cursor, window coords
    bool dirty = true;
    Screen() {
        for (auto& row : cells) row.fill(' ');
    }
};

// One screen for the process. A namespace-level object rather than a function-local static: the
// merge positions the cursor millions of times in a build, and the local's guard cost showed.
Screen g_screen;

inline Screen& S() { return g_screen; }

void (*g_on_change)() = nullptr;

bool g_keep_lines = false;
std::string g_kept_lines;

void Changed() {
    S().dirty = true;
    if (g_on_change) g_on_change();
}

int Width() { return S().right - S().left + 1; }
int Height() { return S().bottom - S().top + 1; }

void ScrollWindow() {
    Screen& s = S();
    for (int r = s.top; r < s.bottom; ++r) {
        for (int c = s.left; c <= s.right; ++c) s.cells[r - 1][c - 1] = s.cells[r][c - 1];
    }
    for (int c = s.left; c <= s.right; ++c) s.cells[s.bottom - 1][c - 1] = ' ';
}

void LineFeed() {
    Screen& s = S();
    if (s.y < Height()) {
        ++s.y;
    } else {
        ScrollWindow();
    }
}

void PutChar(char ch) {
    Screen& s = S();
    switch (ch) {
        case '\r':
            s.x = 1;
            return;
        case '\n':
            LineFeed();
            return;
        case '\a':
            return;
        case '\b':
            if (s.x > 1) --s.x;
            return;
        default:
            break;
    }
    s.cells[s.top + s.y - 2][s.left + s.x - 2] = ch;
    if (++s.x > Width()) {
        s.x = 1;
        LineFeed();
    }
}

// The characters that move the cursor instead of filling a cell.
bool IsSpecial(char ch) { return ch == '\r' || ch == '\n' || ch == '\a' || ch == '\b'; }

}  // namespace

void Window(int left, int top, int right, int bottom) {
    if (left < 1 || top < 1 || right > kColumns || bottom > kRows || left > right || top > bottom) {
        return;
    }
    Screen& s = S();
    s.left = left;
    s.top = top;
    s.right = right;
    s.bottom = bottom;
    s.x = s.y = 1;
}

void ClearWindow() {
    Screen& s = S();
    for (int r = s.top; r <= s.bottom; ++r) {
        for (int c = s.left; c <= s.right; ++c) s.cells[r - 1][c - 1] = ' ';
    }
    s.x = s.y = 1;
    Changed();
}

void ClearScreen() {
    Window(1, 1, kColumns, kRows);
    ClearWindow();
}

void GotoXY(int column, int row) {
    if (column < 1 || row < 1 || column > Width() || row > Height()) return;
    S().x = column;
    S().y = row;
}

int WhereX() { return S().x; }
int WhereY() { return S().y; }

void Write(std::string_view text) {
    if (text.empty()) return;
    Screen& s = S();
    // Plain text that ends before the window's right edge goes straight into its row; the same
    // cells and cursor as character by character, without the per-character checks.
    if (s.x - 1 + static_cast<int>(text.size()) < Width() &&
        std::none_of(text.begin(), text.end(), IsSpecial)) {
        std::copy(text.begin(), text.end(), s.cells[s.top + s.y - 2].begin() + (s.left + s.x - 2));
        s.x += static_cast<int>(text.size());
    } else {
        for (char ch : text) PutChar(ch);
    }
    Changed();
}

void Write(std::int64_t number) { Write(std::to_string(number)); }

void WriteLine(std::string_view text) {
    if (g_keep_lines) {
        g_kept_lines.append(text);
        g_kept_lines.push_back('\n');
    }
    for (char ch : text) PutChar(ch);
    PutChar('\r');
    PutChar('\n');
    Changed();
}

std::string Row(int row) {
    if (row < 1 || row > kRows) return std::string(kColumns, ' ');
    const auto& cells = S().cells[row - 1];
    return std::string(cells.begin(), cells.end());
}

bool TakeDirty() {
    bool was = S().dirty;
    S().dirty = false;
    return was;
}

bool Watched() { return g_on_change != nullptr; }

void KeepLines() {
    g_keep_lines = true;
    g_kept_lines.clear();
}

namespace internal {
void SetChangeHook(void (*hook)()) { g_on_change = hook; }
const std::string* KeptLines() { return g_keep_lines ? &g_kept_lines : nullptr; }
void CursorOnScreen(int* column, int* row) {
    *column = S().left + S().x - 1;
    *row = S().top + S().y - 1;
}
}  // namespace internal

}  // namespace zd::platform::console

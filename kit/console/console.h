// The kit's console: an 80 x 25 text grid with a cursor, drawn over every presented frame, and
// an input queue fed by the characters typed into the canvas window. Thread-safe; it never
// takes the kit's lock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/raster/image.h"

namespace kitconsole {

constexpr int kColumns = 80;
constexpr int kRows = 25;
// The colour of the console's text and caret over the canvas.
constexpr COLORREF kTextColor = 0xC0C0C0;

// Writes at the cursor: '\n' starts the next row, '\r' goes to the row's start, '\b' moves
// one cell back (to the previous row's end from column 0); other characters below ' ' are
// dropped. Writing past column 80 wraps; past row 25 everything scrolls up one row.
void write(const char* text);
// Blank grid, cursor at the top-left (what "cls" does).
void clear();
// Lines shown below the cursor's row, with one blank row between, over whatever the grid holds
// there, and moving with the cursor's row; rows past the 25th are not shown. They are no part
// of the grid: writes, scrolling and clear() leave them, and only the next call changes them
// (an empty list takes them away). Bytes outside printable ASCII show as '?'; each line is cut
// at 80 columns, and at most 25 lines are kept.
void showBelow(const std::vector<std::string>& lines);

// One line typed into the window, echoed as it is typed; Backspace takes back the last
// character. Stores at most size - 1 characters and a terminating zero; the rest of the line
// and its end are read and dropped. Returns false with an empty buffer when input has ended
// (the console was released). A null buffer or a size below 1 reads and drops the line.
bool readLine(char* buffer, int size);
// The same, with Tab ('\t') asking `onTab` for a line to put in place of the one typed so far
// (echoed as if typed; an empty answer leaves the line as it is). `onTab` runs with the
// console's lock held: it must be quick and must not call back into the console. Without it,
// Tab is no part of a line, as the other control characters.
bool readLine(char* buffer, int size, const std::function<std::string()>& onTab);
// One typed character (0..255), no echo; waits. -1 when input has ended.
int readChar();
// Drops every character typed so far and not yet read.
void discardInput();
// The window thread: one typed character ('\n' Return, '\b' Backspace, '\t' Tab, 27 Escape).
void pushInput(char c);

// Calls `listener` after every change to what the console draws (null: none), with the
// console's own lock held: it must be quick and must not call back into the console.
void onChange(void (*listener)());

// Detaches: input ends (waiting reads return), writes are dropped, nothing is drawn.
void release();

// What the console draws over a frame, taken at one moment (the lines shown below the cursor
// among the cells).
struct Overlay {
    // Changes whenever what the console draws may have changed (see version()).
    std::uint64_t version = 0;
    bool released = false;
    char cells[kRows][kColumns];
    bool caret = false;  // an underline in the cursor's cell while a line read waits
    int caretRow = 0;
    int caretColumn = 0;

    // Whether console row r draws anything (a character or the caret).
    bool rowDrawn(int r) const;
};
Overlay overlay();
// The version of what the console draws now: equal versions draw the same.
std::uint64_t version();

// Draws the overlay's non-space characters over `frame` in cells of width/80 x height/25
// pixels, and its caret. Pixels outside the pixel rows of its drawn console rows, one console
// row above and below included, are never touched. The caller holds the kit's lock.
void drawOverlay(TxImage& frame, const Overlay& overlay);
// The same with the console as it is now.
void drawOverlay(TxImage& frame);

// The 25 rows as drawn (the lines shown below the cursor among them), trailing spaces removed,
// joined by '\n'.
std::string text();

}  // namespace kitconsole

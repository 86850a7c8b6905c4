/*
 * Keeps a text grid with a cursor and a queue of typed characters, and draws the grid over a
 * frame. Characters pushed by one thread wake a reader waiting in another, which echoes them into
 * the grid as it edits its line. Changes to what is drawn raise a version number and call the
 * listener, so a drawer can tell whether its last copy is stale. Drawing works from a copy taken
 * under the mutex, so painting holds up neither writers nor readers. Release is final: it wakes
 * the waiting readers, and reads and writes after it fail or do nothing.
 */
#include "kit/console/console.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include "kit/text/fixed_text.h"

namespace kitconsole {
namespace {

// A typed line is kept up to this length while it is edited; more is dropped unechoed.
constexpr std::size_t kMaxLineLength = 4096;
// Characters typed ahead of any read, at most.
constexpr std::size_t kMaxQueuedInput = 65536;

// The one state behind all calls. Its members take no lock themselves: the caller holds the mutex,
// which also covers the listener pointer and the version.
struct Console {
    std::mutex mutex;
    std::condition_variable typed;
    char cells[kRows][kColumns];
    int row = 0;
    int column = 0;
    std::deque<char> input;
    bool released = false;
    bool lineReadWaiting = false;
    std::uint64_t version = 0;  // bumped by every change to what the overlay draws
    void (*listener)() = nullptr;
    std::vector<std::string> below;  // showBelow's lines, each printable and at most a row wide

    // What the overlay draws may have changed.
    void changed() {
        ++version;
        // Runs with the mutex held, and the mutex is not recursive: a listener that calls back
        // into the console's locking functions would deadlock.
        if (listener != nullptr) listener();
    }

    Console() { blank(); }
    void blank() {
        std::memset(cells, ' ', sizeof cells);
        row = 0;
        column = 0;
    }
    void newRow() {
        column = 0;
        // Past the last row the grid scrolls: every row moves up one, the top one is lost, and the
        // cursor stays on the emptied bottom row.
        if (++row < kRows) return;
        std::memmove(cells[0], cells[1], sizeof cells - sizeof cells[0]);
        std::memset(cells[kRows - 1], ' ', sizeof cells[0]);
        row = kRows - 1;
    }
    void put(char c) {
        if (c == '\n') {
            newRow();
        } else if (c == '\r') {
            column = 0;
        } else if (c == '\b') {
            // Backspace moves the cursor without blanking the cell, and steps from column 0 to the
            // end of the row above, so a wrapped line can be taken back. At the top left corner it
            // does nothing.
            if (column > 0) {
                --column;
            } else if (row > 0) {
                --row;
                column = kColumns - 1;
            }
        } else if (static_cast<unsigned char>(c) >= ' ') {
            cells[row][column] = c;
            // Wraps as soon as the last column is filled, so the cursor is always on a real cell
            // and the next write needs no bounds check.
            if (++column == kColumns) newRow();
        }
    }
    // Takes back the cell before the cursor (the echo of Backspace in a line read).
    void erase() {
        put('\b');
        cells[row][column] = ' ';
    }
    void put(const char* text) {
        for (; *text != '\0'; ++text) put(*text);
    }
    // The grid as drawn: the lines shown below the cursor's row over it.
    void compose(char (&out)[kRows][kColumns]) const {
        std::memcpy(out, cells, sizeof out);
        for (std::size_t i = 0; i < below.size(); ++i) {
            // The row right under the cursor's keeps its own text: with the cursor on row 3 the
            // lines go to rows 5, 6 and on, and those past the grid are dropped. Only the copy is
            // overwritten, so the covered text returns once the lines go.
            const std::size_t r = std::size_t(row) + 2 + i;
            if (r >= std::size_t(kRows)) break;
            std::memset(out[r], ' ', sizeof out[r]);
            std::memcpy(out[r], below[i].data(), below[i].size());
        }
    }
    // Waits for one typed character; -1 once released. Caller holds the mutex.
    int take(std::unique_lock<std::mutex>& held) {
        // The wait gives up the mutex, so other threads can write, draw and push input while a
        // reader sleeps.
        typed.wait(held, [&] { return released || !input.empty(); });
        if (released) return -1;
        const char c = input.front();
        input.pop_front();
        // Through unsigned char, a byte such as 0xFF comes back as 255 and is not mistaken for the
        // -1 of a release.
        return static_cast<unsigned char>(c);
    }
};

// Never destroyed: the window thread may still feed or draw it while the process ends.
Console& console() {
    static Console* state = new Console;
    return *state;
}

}  // namespace

void onChange(void (*listener)()) {
    Console& c = console();
    std::lock_guard<std::mutex> guard(c.mutex);
    c.listener = listener;
}

void write(const char* text) {
    if (text == nullptr) return;
    Console& c = console();
    std::lock_guard<std::mutex> guard(c.mutex);
    if (c.released) return;
    c.put(text);
    c.changed();
}

void clear() {
    Console& c = console();
    std::lock_guard<std::mutex> guard(c.mutex);
    c.blank();
    c.changed();
}

void showBelow(const std::vector<std::string>& lines) {
    std::vector<std::string> shown;
    for (const std::string& line : lines) {
        if (shown.size() == std::size_t(kRows)) break;
        // The cut to a row's width is what keeps the copy in compose inside its row.
        std::string row = line.substr(0, std::size_t(kColumns));
        for (char& ch : row) {
            const auto byte = static_cast<unsigned char>(ch);
            if (byte < ' ' || byte >= 0x7F) ch = '?';
        }
        shown.push_back(std::move(row));
    }
    Console& c = console();
    std::lock_guard<std::mutex> guard(c.mutex);
    // Showing the same lines again leaves the version alone, so it causes no redraw.
    if (c.below == shown) return;
    c.below = std::move(shown);
    c.changed();
}

bool readLine(char* buffer, int size) { return readLine(buffer, size, {}); }

bool readLine(char* buffer, int size, const std::function<std::string()>& onTab) {
    Console& c = console();
    std::unique_lock<std::mutex> held(c.mutex);
    std::string line;
    bool ended = false;
    // Also turns the caret on: the overlay draws it only while a line is being read.
    c.lineReadWaiting = true;
    c.changed();
    for (;;) {
        // Whatever the last round echoed is drawn from now on.
        c.changed();
        const int typed = c.take(held);
        if (typed < 0) {
            ended = true;
            break;
        }
        if (typed == '\n') {
            c.put('\n');
            break;
        }
        if (typed == '\b') {
            if (!line.empty()) {
                line.pop_back();
                c.erase();
            }
            continue;
        }
        if (typed == '\t' && onTab) {
            // Called with the mutex held, so onTab must not call the console's locking functions.
            // An empty answer keeps the line as typed; any other replaces it whole.
            std::string fill = onTab();
            // Each character of the line must own one cell, since erasing takes back one cell per
            // character; control characters would break that count.
            std::erase_if(fill, [](char ch) { return static_cast<unsigned char>(ch) < ' '; });
            if (fill.empty()) continue;
            for (; !line.empty(); line.pop_back()) c.erase();
            line = fill.substr(0, kMaxLineLength);
            c.put(line.c_str());
            continue;
        }
        // Escape and the other control characters do not belong in a line.
        if (typed < ' ' || line.size() >= kMaxLineLength) continue;
        line.push_back(static_cast<char>(typed));
        c.put(static_cast<char>(typed));
    }
    c.lineReadWaiting = false;
    c.changed();
    // Without a buffer the line is still read and echoed, then dropped.
    if (buffer == nullptr || size < 1) return !ended;
    if (ended) line.clear();
    // Leaves room for the terminator: with size 5, "abcdef" is stored as "abcd" and the rest is
    // lost. A read ended by release stores an empty string.
    const std::size_t stored = std::min(line.size(), std::size_t(size - 1));
    std::memcpy(buffer, line.data(), stored);
    buffer[stored] = '\0';
    return !ended;
}

// Unlike a line read, this neither echoes the character nor shows the caret.
int readChar() {
    Console& c = console();
    std::unique_lock<std::mutex> held(c.mutex);
    return c.take(held);
}

void discardInput() {
    Console& c = console();
    std::lock_guard<std::mutex> guard(c.mutex);
    c.input.clear();
}

void pushInput(char typedChar) {
    Console& c = console();
    {
        std::lock_guard<std::mutex> guard(c.mutex);
        if (c.released || c.input.size() >= kMaxQueuedInput) return;
        c.input.push_back(typedChar);
    }
    // Notified after the mutex is let go, so the woken reader can take it at once.
    c.typed.notify_all();
}

void release() {
    Console& c = console();
    {
        std::lock_guard<std::mutex> guard(c.mutex);
        // Set under the mutex before the notify, so a reader about to wait cannot miss it. Nothing
        // sets it back.
        c.released = true;
        c.input.clear();
        c.blank();
        c.changed();
    }
    c.typed.notify_all();
}

bool Overlay::rowDrawn(int r) const {
    if (released) return false;
    // The caret's row counts as drawn even when all its cells are spaces.
    if (caret && caretRow == r) return true;
    for (const char cell : cells[r]) {
        if (cell != ' ') return true;
    }
    return false;
}

Overlay overlay() {
    Console& c = console();
    std::lock_guard<std::mutex> guard(c.mutex);
    Overlay taken;
    // Version and cells are taken under one lock, so the number always belongs to the grid copied
    // with it.
    taken.version = c.version;
    taken.released = c.released;
    c.compose(taken.cells);
    taken.caret = c.lineReadWaiting;
    taken.caretRow = c.row;
    taken.caretColumn = c.column;
    return taken;
}

std::uint64_t version() {
    Console& c = console();
    std::lock_guard<std::mutex> guard(c.mutex);
    return c.version;
}

void drawOverlay(TxImage& frame) { drawOverlay(frame, overlay()); }

void drawOverlay(TxImage& frame, const Overlay& c) {
    if (c.released) return;
    // Whole pixels per cell: what the division leaves over stays undrawn at the right and bottom.
    // A frame with less than a pixel per cell gets no overlay.
    const int cellWidth = frame.width / kColumns;
    const int cellHeight = frame.height / kRows;
    if (cellWidth < 1 || cellHeight < 1) return;
    char run[kColumns + 1];
    for (int r = 0; r < kRows; ++r) {
        // Each run of non-space characters goes to its cells; spaces leave the canvas showing.
        for (int col = 0; col < kColumns;) {
            if (c.cells[r][col] == ' ') {
                ++col;
                continue;
            }
            const int start = col;
            while (col < kColumns && c.cells[r][col] != ' ') ++col;
            std::memcpy(run, &c.cells[r][start], std::size_t(col - start));
            run[col - start] = '\0';
            kitDrawFixedText(frame, start * cellWidth, r * cellHeight, run, cellWidth, cellHeight,
                             kTextColor);
        }
    }
    if (c.caret) {
        // An underline caret in the cursor's cell, two pixels high.
        const int caretHeight = std::min(2, cellHeight);
        const int x0 = c.caretColumn * cellWidth;
        // The caret sits at the cell's bottom: with cells 16 high and the cursor on row 2, it
        // covers pixel rows 46 and 47.
        const int y0 = (c.caretRow + 1) * cellHeight - caretHeight;
        for (int y = y0; y < y0 + caretHeight; ++y) {
            for (int x = x0; x < x0 + cellWidth; ++x) {
                if (frame.contains(x, y)) frame.row(y)[x] = kTextColor;
            }
        }
    }
}

std::string text() {
    Console& c = console();
    char cells[kRows][kColumns];
    {
        std::lock_guard<std::mutex> guard(c.mutex);
        c.compose(cells);
    }
    std::string all;
    for (int r = 0; r < kRows; ++r) {
        // Trailing spaces are cut from each row, but an empty row keeps its line break, so line
        // numbers in the result match grid rows.
        int end = kColumns;
        while (end > 0 && cells[r][end - 1] == ' ') --end;
        all.append(cells[r], std::size_t(end));
        if (r + 1 < kRows) all.push_back('\n');
    }
    return all;
}

}  // namespace kitconsole

// A connection of the test's own to the X server: it moves the pointer over a window as a
// user's mouse would (real motion events for the program's connection), reads back what a
// window shows, and covers part of the screen with a window of its own. Xlib stays in the .cpp:
// its macros clash with GoogleTest's names.
#pragma once

#include <string>
#include <vector>

#include "platform/win_types.h"

class XTestClient {
public:
    // Opens `displayName`; ok() tells whether it could.
    explicit XTestClient(const std::string& displayName);
    ~XTestClient();
    XTestClient(const XTestClient&) = delete;
    XTestClient& operator=(const XTestClient&) = delete;

    bool ok() const { return display_ != nullptr; }
    // Puts the pointer at (x, y) in the window's client coordinates and sends the request.
    void moveOver(unsigned long window, int x, int y);
    // Returns once the server has handled every request sent so far (and so has sent the
    // events they made).
    void sync();
    // What the window shows, width x height from its top-left corner, as 0x00BBGGRR; empty
    // when it cannot be read (a 24- or 32-bit TrueColor window is assumed).
    std::vector<COLORREF> windowPixels(unsigned long window, int width, int height);
    // Maps a plain window of one colour (0x00BBGGRR) over the screen box (x, y, width, height),
    // not managed by any window manager; uncover() takes it away again.
    void cover(int x, int y, int width, int height, COLORREF color);
    void uncover();

private:
    void* display_ = nullptr;
    unsigned long cover_ = 0;
};

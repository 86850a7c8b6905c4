// A connection of the test's own to the X server, to move the pointer over a window as a user's
// mouse would (real MotionNotify events for the program's connection). Xlib stays in its .cpp:
// its macros clash with GoogleTest's names.
#pragma once

#include <string>

class PointerOverX {
public:
    // Opens `displayName`; ok() tells whether it could.
    explicit PointerOverX(const std::string& displayName);
    ~PointerOverX();
    PointerOverX(const PointerOverX&) = delete;
    PointerOverX& operator=(const PointerOverX&) = delete;

    bool ok() const { return display_ != nullptr; }
    // Puts the pointer at (x, y) in the window's client coordinates and sends the request.
    void moveOver(unsigned long window, int x, int y);
    // Returns once the server has handled every request sent so far (and so has sent the
    // events they made).
    void sync();

private:
    void* display_ = nullptr;
};

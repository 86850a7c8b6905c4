// A direct line to one X display for timing what a person sees: the pointer and the left button
// through the XTest extension (as a real device would move them), and single pixels of the
// screen read back at once, without the seconds a full screenshot costs. Safe on several
// threads: the calls of all probes in the process take turns.
#pragma once

#include <optional>
#include <string>

struct _XDisplay;

class XProbe {
public:
    explicit XProbe(const std::string& displayName);
    ~XProbe();
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;

    bool ok() const { return display_ != nullptr; }
    // Each returns once the X server has taken the event.
    void movePointer(int rootX, int rootY);
    void setLeftButton(bool down);
    // The screen's pixel as 0xRRGGBB; nullopt when it could not be read.
    std::optional<unsigned long> pixel(int rootX, int rootY);

private:
    _XDisplay* display_ = nullptr;
};

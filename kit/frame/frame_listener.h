// Who is told about the frames. The window thread registers itself here before it starts
// (kitListenToFrames), so that the frame's composition and pacing never call the thread by
// name: the frame sits below the window that shows it.
#pragma once

#include <cstdint>

struct FrameListener {
    // A presentation handed the frame slot new pixels (kitShowPendingFrame takes them).
    void (*handedOver)();
    // The program's thread is about to sleep until its next frame, due at frameDueUs on the
    // real clock (kitclock::realNowUs), so that the window may take the display's input in one
    // go shortly before then.
    void (*programSleepsUntil)(std::int64_t frameDueUs);
};

// Registers the listener (null: none); it must live as long as the process.
void kitListenToFrames(const FrameListener* listener);

// Tell the listener, when there is one.
void kitTellFrameHandedOver();
void kitTellProgramSleepsUntil(std::int64_t frameDueUs);

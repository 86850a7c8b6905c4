// The frame of a polling screen. Every screen that takes input has the same two phases:
//
//   set-up, once        clearCanvasToBlack(); make the widgets, asking txGetExtent afresh
//   each frame          { ScreenFrame frame;          raise the redraw lock, clear to black
//                         ...draw, in a fixed order
//                         drawOwnPointer();           full-screen only
//                         ...test the buttons in a fixed order, act on the first pressed
//                       }                             release the redraw lock
//
// The lock is released on every way out of a frame, a return included, so a screen leaves the
// count where it found it and the window only ever shows finished frames. Frames are not
// paused: the kit's release of the lock to zero waits out its presentation interval, so a
// screen composes no more frames than the window shows.
#pragma once

// Fill colour black, then the whole canvas cleared to it.
void clearCanvasToBlack();

// In full-screen mode (where the kit hides the system's cursor) the pointer-cursor image at
// the pointer; nothing in windowed mode.
void drawOwnPointer();

class ScreenFrame {
public:
    // Raises the redraw lock, then clears the canvas to black.
    ScreenFrame();
    // Releases the lock unless release() already did.
    ~ScreenFrame();
    ScreenFrame(const ScreenFrame&) = delete;
    ScreenFrame& operator=(const ScreenFrame&) = delete;

    // Releases the lock now: before leaving the screen with work still to do, or before
    // running another screen in place. A second call does nothing.
    void release();
    // After a screen run in place: clears the canvas to black, so nothing of that screen
    // stays, and raises the lock again for the rest of this frame.
    void resumeAfterInnerScreen();

private:
    bool lockHeld_ = false;
};

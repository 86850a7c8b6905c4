/*
 * Brackets a frame with the redraw lock; lockHeld_ records whether a release is still owed, so the
 * destructor can follow an early release().
 */
#include "app/screen_frame.h"

#include "app/app_state.h"
#include "app/pointer_cursor.h"
#include "app/screen_colours.h"
#include "kit/tx.h"

void clearCanvasToBlack() {
    txSetFillColor(black);
    txClear();
}

void drawOwnPointer() {
    if (appState.fullScreen) drawPointerCursor(txMouseX(), txMouseY());
}

ScreenFrame::ScreenFrame() {
    txRaiseRedrawLock();
    lockHeld_ = true;
    clearCanvasToBlack();
}

ScreenFrame::~ScreenFrame() { release(); }

void ScreenFrame::release() {
    if (!lockHeld_) return;
    txReleaseRedrawLock();
    lockHeld_ = false;
}

void ScreenFrame::resumeAfterInnerScreen() {
    clearCanvasToBlack();
    // Without a prior release() the lock is still held, and a second raise would never be matched.
    if (lockHeld_) return;
    txRaiseRedrawLock();
    lockHeld_ = true;
}

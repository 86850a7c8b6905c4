// The pointer position from the window thread's mouse events.
#include <gtest/gtest.h>

#include "kit/testing/tx_test.h"
#include "kit/tx.h"
#include "platform/win_keys.h"

namespace {

TEST(WindowPointer, FollowsTheLastMouseEvent) {
    txtest::movePointer(123, 45);
    EXPECT_EQ(txMouseX(), 123);
    EXPECT_EQ(txMouseY(), 45);
    txtest::movePointer(799, 599);
    EXPECT_EQ(txMouseX(), 799);
    EXPECT_EQ(txMouseY(), 599);
    // Dragged past the edge, the position goes outside the client area as the event says.
    txtest::movePointer(-5, 700);
    EXPECT_EQ(txMouseX(), -5);
    EXPECT_EQ(txMouseY(), 700);
}

TEST(WindowPointer, ButtonEventsCarryThePosition) {
    txtest::movePointer(300, 200);
    txtest::setLeftButton(true);
    EXPECT_EQ(txMouseX(), 300);
    EXPECT_EQ(txMouseY(), 200);
    EXPECT_NE(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
    txtest::setLeftButton(false);
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
}

void tapLeftButton() {
    txtest::setLeftButton(true);
    txtest::setLeftButton(false);
}

// The redraw lock's frames are the key state's: a click that falls after a frame's reads
// reaches every read of the next frame (the menu's four buttons), and the end of a pause with
// redraw ends a frame too (the splash has no other).
TEST(WindowFrames, AClickBetweenFramesReachesEveryButtonOfTheNextFrameOnly) {
    txtest::useVirtualClock(true);
    GetAsyncKeyState(VK_LBUTTON);
    txRaiseRedrawLock();
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
    tapLeftButton();  // while the frame waits in its release
    txReleaseRedrawLock();
    txRaiseRedrawLock();
    for (int button = 0; button < 4; ++button) EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 1) << button;
    txReleaseRedrawLock();
    txRaiseRedrawLock();
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
    tapLeftButton();
    txReleaseRedrawLock();
    // A nested raise and release is no frame's end.
    txRaiseRedrawLock();
    txRaiseRedrawLock();
    txReleaseRedrawLock();
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 1);
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 1);
    txReleaseRedrawLock();

    // Held back, then a pause: that frame is over without a read, and the press is gone.
    txRaiseRedrawLock();
    GetAsyncKeyState(VK_LBUTTON);
    tapLeftButton();
    txReleaseRedrawLock();
    txPauseWithRedraw(1);
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
    txtest::useVirtualClock(false);
}

}  // namespace

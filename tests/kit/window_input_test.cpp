// The pointer position from the window thread's mouse events.
#include <gtest/gtest.h>

#include "kit/tx.h"
#include "kit/tx_test.h"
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

}  // namespace

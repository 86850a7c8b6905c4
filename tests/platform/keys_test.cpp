// GetAsyncKeyState over the window thread's button and key events.
#include <gtest/gtest.h>

#include "kit/tx_test.h"
#include "platform/win_keys.h"

namespace {

enum class Input { None, Down, Up, Tap };

struct Frame {
    Input input;
    int expected;  // the value read at the frame, as 16 bits
};

void apply(int key, Input input) {
    switch (input) {
        case Input::None: break;
        case Input::Down: txtest::setKey(key, true); break;
        case Input::Up: txtest::setKey(key, false); break;
        case Input::Tap:
            txtest::setKey(key, true);
            txtest::setKey(key, false);
            break;
    }
}

int read(int key) { return GetAsyncKeyState(key) & 0xFFFF; }

// The frames of the latch table in platform/win_keys.h, for the button and for Escape.
TEST(Keys, LatchFollowsTheFrameTable) {
    const Frame frames[] = {
        {Input::Down, 0x8001}, {Input::None, 0x8000}, {Input::Up, 0x0000},
        {Input::Tap, 0x0001},  {Input::None, 0x0000}, {Input::Tap, 0x0001},
        {Input::Down, 0x8001}, {Input::Up, 0x0000},
    };
    for (const int key : {VK_LBUTTON, VK_ESCAPE}) {
        read(key);  // whatever came before
        int frameNumber = 1;
        for (const Frame& frame : frames) {
            apply(key, frame.input);
            EXPECT_EQ(read(key), frame.expected) << "key " << key << ", frame " << frameNumber;
            ++frameNumber;
        }
    }
}

TEST(Keys, HeldKeyStaysDownOverManyQueriesAndKeysAreIndependent) {
    txtest::setLeftButton(true);
    read(VK_ESCAPE);
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_NE(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0) << frame;
        EXPECT_EQ(read(VK_ESCAPE), 0) << frame;
    }
    txtest::setLeftButton(false);
    EXPECT_EQ(read(VK_LBUTTON), 0);
}

TEST(Keys, ATapIsCountedOnceEvenWhenTappedTwiceBetweenQueries) {
    read(VK_ESCAPE);
    apply(VK_ESCAPE, Input::Tap);
    apply(VK_ESCAPE, Input::Tap);
    EXPECT_EQ(read(VK_ESCAPE), 0x0001);
    EXPECT_EQ(read(VK_ESCAPE), 0x0000);
}

TEST(Keys, CodesOutsideTheTableAreNeverDown) {
    for (const int key : {-1, 256, 100000}) {
        keysSetDown(key, true);
        EXPECT_EQ(GetAsyncKeyState(key), 0) << key;
    }
}

}  // namespace

// GetAsyncKeyState over the window thread's button and key events.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "kit/testing/tx_test.h"
#include "kit/tx.h"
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

// Reads with no frames around them: each read reports a press once.
TEST(Keys, BetweenFramesEachPressIsReportedToOneRead) {
    const Frame frames[] = {
        {Input::Down, 0x8001}, {Input::None, 0x8000}, {Input::Up, 0x0000},   {Input::Tap, 0x0001},
        {Input::None, 0x0000}, {Input::Tap, 0x0001},  {Input::Down, 0x8001}, {Input::Up, 0x0000},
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

// The frame table in platform/win_keys.h: every read of a frame gives the same value, and a
// press after the frame's reads waits for the next frame.
TEST(Keys, InsideFramesEveryReadOfTheFrameGetsTheSameValue) {
    struct FrameCase {
        Input beforeReads;
        Input afterReads;
        int expected;  // every one of the frame's reads
    };
    const FrameCase frames[] = {
        {Input::Down, Input::None, 0x8001},
        {Input::None, Input::None, 0x8000},
        {Input::Up, Input::None, 0x0000},
        {Input::Tap, Input::None, 0x0001},
        {Input::None, Input::None, 0x0000},
        {Input::None, Input::Tap, 0x0000},
        {Input::None, Input::None, 0x0001},
        {Input::None, Input::None, 0x0000},
        // Held back while held: down now, pressed in the next frame.
        {Input::None, Input::Down, 0x0000},
        {Input::None, Input::None, 0x8001},
        {Input::Up, Input::None, 0x0000},
    };
    for (const int key : {VK_LBUTTON, VK_ESCAPE}) {
        read(key);  // whatever came before
        int frameNumber = 1;
        for (const FrameCase& frame : frames) {
            keysFrameBegan();
            apply(key, frame.beforeReads);
            for (int control = 0; control < 3; ++control)
                EXPECT_EQ(read(key), frame.expected)
                    << "key " << key << ", frame " << frameNumber << ", control " << control;
            apply(key, frame.afterReads);
            // A control asked after a late press, even while the key is still down, sees the
            // frame as the others did: the press counts once, in the next frame.
            EXPECT_EQ(read(key), frame.expected)
                << "key " << key << ", frame " << frameNumber << ", a control after the late input";
            keysFrameEnded();
            ++frameNumber;
        }
    }
}

// Screens that ask before they begin the frame (the shared canvas's "Exit"), and waits that run
// no frames at all (the host's wait for a peer).
TEST(Keys, BetweenFramesAPressIsReportedOnce) {
    read(VK_LBUTTON);
    // Held back from a frame: the read just before the next frame and all its reads get it.
    keysFrameBegan();
    read(VK_LBUTTON);
    apply(VK_LBUTTON, Input::Tap);
    keysFrameEnded();
    EXPECT_EQ(read(VK_LBUTTON), 0x0001);  // "Exit"
    keysFrameBegan();
    EXPECT_EQ(read(VK_LBUTTON), 0x0001);
    EXPECT_EQ(read(VK_LBUTTON), 0x0001);
    keysFrameEnded();
    EXPECT_EQ(read(VK_LBUTTON), 0x0000);

    // Frames stop after holding a press back: the first read reports it, the second forgets it.
    keysFrameBegan();
    read(VK_ESCAPE);
    apply(VK_ESCAPE, Input::Tap);
    keysFrameEnded();
    EXPECT_EQ(read(VK_ESCAPE), 0x0001);
    EXPECT_EQ(read(VK_ESCAPE), 0x0000);
    EXPECT_EQ(read(VK_ESCAPE), 0x0000);
    // And a tap in a wait with no frames counts at the next look, once.
    apply(VK_ESCAPE, Input::Tap);
    EXPECT_EQ(read(VK_ESCAPE), 0x0001);
    EXPECT_EQ(read(VK_ESCAPE), 0x0000);
}

int peek(int key) { return keysPeekState(key) & 0xFFFF; }

// A wait in the middle of a frame looks at the key without taking anything from the reads.
TEST(Keys, APeekSeesAPressNoReadHasReportedAndMovesNothingOn) {
    read(VK_LBUTTON);
    // A tap after the frame's reads: held back from them, seen by every peek.
    keysFrameBegan();
    read(VK_LBUTTON);
    apply(VK_LBUTTON, Input::Tap);
    EXPECT_EQ(peek(VK_LBUTTON), 0x0001);
    EXPECT_EQ(peek(VK_LBUTTON), 0x0001);
    EXPECT_EQ(read(VK_LBUTTON), 0x0000);
    keysFrameEnded();
    // The next frame's reads still get it; once they have, it no longer waits.
    keysFrameBegan();
    EXPECT_EQ(peek(VK_LBUTTON), 0x0001);
    EXPECT_EQ(read(VK_LBUTTON), 0x0001);
    EXPECT_EQ(peek(VK_LBUTTON), 0x0000);
    keysFrameEnded();
    // Held down after the frame's reads: up to them, down to the peek.
    keysFrameBegan();
    read(VK_LBUTTON);
    apply(VK_LBUTTON, Input::Down);
    EXPECT_EQ(peek(VK_LBUTTON), 0x8001);
    EXPECT_EQ(read(VK_LBUTTON), 0x0000);
    keysFrameEnded();
    keysFrameBegan();
    EXPECT_EQ(read(VK_LBUTTON), 0x8001);
    EXPECT_EQ(peek(VK_LBUTTON), 0x8000);
    apply(VK_LBUTTON, Input::Up);
    EXPECT_EQ(peek(VK_LBUTTON), 0x0000);
    keysFrameEnded();
    // Between frames a tap waits for its one read, however often it is peeked at.
    apply(VK_ESCAPE, Input::Tap);
    EXPECT_EQ(peek(VK_ESCAPE), 0x0001);
    EXPECT_EQ(peek(VK_ESCAPE), 0x0001);
    EXPECT_EQ(read(VK_ESCAPE), 0x0001);
    EXPECT_EQ(peek(VK_ESCAPE), 0x0000);
    EXPECT_EQ(peek(-1), 0);
    EXPECT_EQ(peek(256), 0);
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

namespace {

// Each press of S while Ctrl is down counts once, however close together; S without Ctrl, S
// held (no new press) and Ctrl pressed after S do not.
TEST(Keys, PressesWithControlAreEachCountedOnce) {
    takeKeyPressesWithControl('S');  // whatever came before
    struct Case {
        const char* what;
        std::vector<std::pair<int, bool>> events;
        int counted;
    };
    const Case cases[] = {
        {"one chord", {{VK_CONTROL, true}, {'S', true}, {'S', false}, {VK_CONTROL, false}}, 1},
        {"three taps under one Ctrl",
         {{VK_CONTROL, true},
          {'S', true},
          {'S', false},
          {'S', true},
          {'S', false},
          {'S', true},
          {'S', false},
          {VK_CONTROL, false}},
         3},
        {"S alone", {{'S', true}, {'S', false}}, 0},
        {"Ctrl after S", {{'S', true}, {VK_CONTROL, true}, {VK_CONTROL, false}, {'S', false}}, 0},
        {"S held, Ctrl tapped around it",
         {{'S', true}, {VK_CONTROL, true}, {'S', true}, {VK_CONTROL, false}, {'S', false}},
         0},
    };
    for (const Case& c : cases) {
        for (const auto& [key, down] : c.events) txtest::setKey(key, down);
        EXPECT_EQ(takeKeyPressesWithControl('S'), c.counted) << c.what;
        EXPECT_EQ(takeKeyPressesWithControl('S'), 0) << c.what << ": taken once";
    }
    // Inside frames too, with the frame's reads of the keys in between.
    txRaiseRedrawLock();
    txtest::setKey(VK_CONTROL, true);
    read(VK_CONTROL);
    read('S');
    txtest::setKey('S', true);
    txtest::setKey('S', false);
    txtest::setKey(VK_CONTROL, false);
    txReleaseRedrawLock();
    EXPECT_EQ(takeKeyPressesWithControl('S'), 1);
    EXPECT_EQ(takeKeyPressesWithControl(-1), 0);
    EXPECT_EQ(takeKeyPressesWithControl(256), 0);
}

}  // namespace

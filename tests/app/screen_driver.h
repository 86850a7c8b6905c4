// Driving a polling screen from a test: the screen runs on a thread of its own, as it would on
// the program's thread, while the test moves the pointer, holds the left button and looks at
// what the window was given.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "kit/testing/tx_test.h"
#include "kit/tx.h"
#include "platform/win_keys.h"

constexpr auto screenTimeout = std::chrono::seconds(20);

// A screen that runs for as long as nothing ends it; a test that forgets (or a screen that
// misses the press) would block forever, so one that overstays ends the whole test program.
template <class Result>
class ScreenRun {
public:
    explicit ScreenRun(std::function<Result()> screen)
        : result_(std::async(std::launch::async, std::move(screen))) {}
    ~ScreenRun() {
        if (result_.valid()) awaitOrGiveUp();
    }
    ScreenRun(const ScreenRun&) = delete;
    ScreenRun& operator=(const ScreenRun&) = delete;

    bool returned() const {
        return result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    Result wait() {
        awaitOrGiveUp();
        return result_.get();
    }

private:
    void awaitOrGiveUp() {
        if (result_.wait_for(screenTimeout) == std::future_status::ready) return;
        std::fprintf(stderr, "the screen did not return: giving up on the whole program\n");
        std::fflush(stderr);
        std::_Exit(1);
    }
    std::future<Result> result_;
};

// Waits until `condition` holds, polling; false when it never did within the time-out.
inline bool waitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + screenTimeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Waits for `frames` more frames of a running screen: each frame presents the canvas twice
// (when it raises the redraw lock from zero and when it releases it to zero).
inline bool waitFrames(int frames) {
    const long target = txtest::presentationCount() + 2L * frames;
    return waitUntil([target] { return txtest::presentationCount() >= target; });
}

// Clears the canvas and waits until the window shows it black. The window keeps showing the
// last frame of the screen before (or of the test before, in the same process) until the next
// screen presents one of its own, and a wait for that screen's pixels would be met by the old
// frame: call this before starting a screen whose picture the test waits for.
inline bool showBlackCanvas() {
    txSetFillColor(0x000000);
    txClear();
    return waitUntil([] {
        const std::vector<COLORREF> frame = txtest::presentedFrame();
        return std::all_of(frame.begin(), frame.end(), [](COLORREF pixel) { return pixel == 0; });
    });
}

inline void pressAt(int x, int y) {
    txtest::movePointer(x, y);
    txtest::setLeftButton(true);
}

// Lets go of the left button and drops its latched press, so the next test starts clean.
inline void releaseLeftButton() {
    txtest::setLeftButton(false);
    GetAsyncKeyState(VK_LBUTTON);
}

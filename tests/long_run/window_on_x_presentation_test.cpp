// What the canvas window shows on a real X server: after every run of presentations, exactly
// the last presented frame, pixel for pixel, read back from the server; also after a window
// of another program covered it and went away again. The frames go to the server from the
// window thread's own uploads, so these read what the display really got.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "harness.h"
#include "kit/testing/tx_test.h"
#include "kit/tx.h"
#include "kit/window/window_thread.h"
#include "long_run_canvas.h"
#include "x_long_run.h"
#include "x_test_client.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = longrun::canvasWidth;
constexpr int kHeight = longrun::canvasHeight;

long differingPixels(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
    if (a.size() != b.size()) return -1;
    long count = 0;
    for (std::size_t i = 0; i < a.size(); ++i) count += a[i] != b[i] ? 1 : 0;
    return count;
}

class WindowOnX : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(client.ok());
        window = xlongrun::display->findWindow("^Quillo$");
        ASSERT_TRUE(window.has_value());
    }

    // Waits (at most 2 s: the server takes the uploads in on its own time) until the window
    // shows the last presented frame; the pixels that differ at the end.
    long differenceFromPresented() {
        const std::vector<COLORREF> presented = txtest::presentedFrame();
        const auto deadline = Clock::now() + std::chrono::seconds(2);
        long differing = 0;
        do {
            differing =
                differingPixels(client.windowPixels(window->id(), kWidth, kHeight), presented);
            if (differing == 0) return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (Clock::now() < deadline);
        return differing;
    }

    XTestClient client{xlongrun::display->name()};
    std::optional<e2e::Window> window;
};

// One random frame: a few shapes, lines and texts, now and then a clear, in random colours.
void drawRandomFrame(std::mt19937& random) {
    auto pick = [&](int below) { return int(random() % unsigned(below)); };
    auto color = [&] { return COLORREF(random() & 0xFFFFFF); };
    if (pick(10) == 0) {
        txSetFillColor(color());
        txClear();
    }
    for (int shapes = 1 + pick(4); shapes > 0; --shapes) {
        txSetColor(color());
        txSetFillColor(color());
        const int x = pick(kWidth + 40) - 20;
        const int y = pick(kHeight + 40) - 20;
        const int w = 1 + pick(pick(4) == 0 ? kWidth : 30);
        const int h = 1 + pick(pick(4) == 0 ? kHeight : 30);
        switch (pick(4)) {
            case 0: txRectangle(x, y, x + w, y + h); break;
            case 1: txEllipse(x, y, x + w, y + h); break;
            case 2: txLine(x, y, x + w, y + h); break;
            default: txTextOut(x, y, "Quillo"); break;
        }
    }
}

TEST_F(WindowOnX, ShowsExactlyTheLastPresentedFrameAfterEveryRunOfFrames) {
    std::mt19937 random(20261221);
    txSelectFont("Arial", 16, 0, 0, false, false, false);
    for (int run = 0; run < 150; ++run) {
        // Runs of one to eight frames presented back to back: the window thread may take
        // several as one upload; what it shows at the end must be the last, whole.
        for (int frames = 1 + int(random() % 8); frames > 0; --frames) {
            txRaiseRedrawLock();
            drawRandomFrame(random);
            txReleaseRedrawLock();
        }
        ASSERT_EQ(differenceFromPresented(), 0)
            << "pixels off the presented frame after run " << run;
    }
}

// Pointer moves that reach the display while a large frame goes out are taken in at once, with
// nothing else to wake the window thread: the upload's sends may read them off the connection on
// the way, where poll() no longer sees them.
TEST_F(WindowOnX, PointerMovesArrivingWhileAFrameGoesOutAreTakenWithoutAnotherWake) {
    for (int round = 0; round < 60; ++round) {
        const int x = 10 + round * 7 % (kWidth - 20);
        const int y = 10 + round * 11 % (kHeight - 20);
        std::thread mover([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(round * 37 % 800));
            client.moveOver(window->id(), x, y);
        });
        // The whole canvas changes: every row is sent, long enough to meet the move.
        txRaiseRedrawLock();
        txSetFillColor(COLORREF(0x010101u * unsigned(round % 200 + 20)));
        txClear();
        txReleaseRedrawLock();
        mover.join();
        const auto deadline = Clock::now() + std::chrono::seconds(1);
        while ((txMouseX() != x || txMouseY() != y) && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(txMouseX(), x) << "round " << round;
        ASSERT_EQ(txMouseY(), y) << "round " << round;
    }
}

// Frames paced in real time, 10 ms apart, as the program's are (the run's main keeps a virtual
// clock, so that only the exchange paces frames).
struct RealClockPacing {
    RealClockPacing() { txtest::useVirtualClock(false); }
    ~RealClockPacing() { txtest::useVirtualClock(true); }
};

// While the program sleeps to its next frame the window thread leaves the display's input
// waiting and takes it in one go shortly before that frame: a move that reached the display a
// few milliseconds before the frame is in it all the same.
TEST_F(WindowOnX, PointerMovesWhileTheProgramSleepsToItsFrameAreInThatFrame) {
    const RealClockPacing pacing;
    XTestClient hand(xlongrun::display->name());
    ASSERT_TRUE(hand.ok());
    std::atomic<int> releasing{-1};  // the round whose frame is being released
    std::atomic<int> moved{-1};      // the last round whose move the server has handled
    std::vector<Clock::time_point> movedAt(40);
    auto xOf = [](int round) { return 20 + round * 3; };
    std::thread mover([&] {
        for (int round = 0; round < int(movedAt.size()); ++round) {
            while (releasing.load() < round) std::this_thread::yield();
            // Well inside the program's sleep to the next frame.
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            hand.moveOver(window->id(), xOf(round), 40);
            hand.sync();
            movedAt[std::size_t(round)] = Clock::now();
            moved = round;
        }
    });
    int inTime = 0;
    int seen = 0;
    for (int round = 0; round < int(movedAt.size()); ++round) {
        txRaiseRedrawLock();
        txSetFillColor(RGB(BYTE(round * 5), 40, 90));
        txRectangle(0, 0, 10, 10);  // every frame hands something over
        releasing = round;
        txReleaseRedrawLock();  // returns when the next frame is due
        const auto due = Clock::now();
        const int x = txMouseX();
        while (moved.load() < round) std::this_thread::yield();
        // Only moves the server had handled 3 ms before the frame count: later ones may be
        // taken as they come, by a wake that can lose the race on a loaded machine.
        if (movedAt[std::size_t(round)] + std::chrono::milliseconds(3) > due) continue;
        ++inTime;
        seen += x == xOf(round) ? 1 : 0;
    }
    mover.join();
    ASSERT_GE(inTime, 10) << "too few moves made well before their frame to judge by";
    EXPECT_GE(seen, inTime * 8 / 10)
        << seen << " of " << inTime << " frames saw the move made in time for them";
}

// And the thread wakes a few times a frame (the frame's hand-over, that one look at the display,
// the moves of the last millisecond), not once for each of the many moves a fast mouse reports.
TEST_F(WindowOnX, AFastPointerDoesNotWakeTheWindowThreadForEachMove) {
    const RealClockPacing pacing;
    XTestClient hand(xlongrun::display->name());
    ASSERT_TRUE(hand.ok());
    std::atomic<bool> stop{false};
    std::atomic<long> moves{0};
    const long wakesBefore = windowThreadWakeUps();
    std::thread mover([&] {
        for (int step = 0; !stop; ++step) {
            hand.moveOver(window->id(), 50 + step % 100, 60 + step / 100 % 50);
            ++moves;
            std::this_thread::sleep_for(std::chrono::microseconds(250));
        }
        hand.sync();
    });
    for (int frame = 0; frame < 60; ++frame) {
        txRaiseRedrawLock();
        txSetFillColor(RGB(90, BYTE(frame * 4), 40));
        txRectangle(0, 0, 10, 10);
        txReleaseRedrawLock();
    }
    stop = true;
    mover.join();
    windowThreadFence();
    const long wakes = windowThreadWakeUps() - wakesBefore;
    std::printf("%ld wakes of the window thread for %ld pointer moves in 60 frames\n", wakes,
                moves.load());
    // Moves that come while a frame is open, or in the last moment before one is due, are
    // still taken as they come: allow a quarter of them on top of three wakes a frame.
    ASSERT_GE(moves.load(), 400) << "the pointer moved too seldom to judge by";
    EXPECT_LE(wakes, 3 * 60 + moves.load() / 4) << wakes << " wakes of the window thread for "
                                                << moves.load() << " pointer moves in 60 frames";
}

TEST_F(WindowOnX, ShowsAFrameOfManySeparateBandsWhole) {
    // More separate bands of changed rows than the upload sends one by one: they go as one box.
    txRaiseRedrawLock();
    txSetFillColor(RGB(0, 0, 0));
    txClear();
    txReleaseRedrawLock();
    ASSERT_EQ(differenceFromPresented(), 0);
    txRaiseRedrawLock();
    for (int y = 0; y < kHeight; y += 2) {
        txSetColor(RGB(BYTE(y), 255, BYTE(255 - y)));
        txLine(y % 40, y, kWidth - y % 30, y);
    }
    txReleaseRedrawLock();
    EXPECT_EQ(differenceFromPresented(), 0);
}

TEST_F(WindowOnX, ShowsThePresentedFrameAgainAfterBeingCoveredAndExposed) {
    const auto geometry = window->geometry();
    ASSERT_TRUE(geometry.has_value());
    txRaiseRedrawLock();
    txSetFillColor(RGB(10, 20, 30));
    txClear();
    txSetColor(RGB(250, 200, 0));
    txSetFillColor(RGB(0, 120, 250));
    txEllipse(20, 20, 200, 180);
    txReleaseRedrawLock();
    ASSERT_EQ(differenceFromPresented(), 0);

    struct Cover {
        const char* what;
        int x, y, width, height;  // relative to the window's client area
    };
    const Cover covers[] = {
        {"all of it", -10, -10, kWidth + 20, kHeight + 20},
        {"its middle", 60, 50, 100, 80},
        {"its bottom-right corner", kWidth - 30, kHeight - 25, 100, 100},
    };
    for (const Cover& c : covers) {
        client.cover(geometry->x + c.x, geometry->y + c.y, c.width, c.height, RGB(255, 0, 255));
        // While covered the window's pixels there are the cover's: the check below can fail.
        EXPECT_GT(differingPixels(client.windowPixels(window->id(), kWidth, kHeight),
                                  txtest::presentedFrame()),
                  0)
            << "covered by " << c.what;
        client.uncover();
        EXPECT_EQ(differenceFromPresented(), 0)
            << "pixels off the presented frame after covering " << c.what;
    }
    // And frames after the exposures are shown as before.
    txRaiseRedrawLock();
    txSetColor(RGB(255, 255, 255));
    txLine(0, 100, kWidth, 100);
    txReleaseRedrawLock();
    EXPECT_EQ(differenceFromPresented(), 0);
}

}  // namespace

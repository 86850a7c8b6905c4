// The redraw lock and the presentations it makes, on the headless window of the test main.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "kit/canvas/kit_operation.h"
#include "kit/console/win_console.h"
#include "kit/core/clock.h"
#include "kit/testing/tx_test.h"
#include "kit/tx.h"

namespace {

// Paints rows [y0, y1) of the canvas straight into its pixels, as one kit operation.
void paintRows(int y0, int y1, COLORREF color) {
    KitOperation operation("paintRows");
    TxImage& canvas = *canvasState().canvas;
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < canvas.width; ++x) canvas.row(y)[x] = color;
    }
}

void paintAll(COLORREF color) { paintRows(0, txGetExtent().y, color); }

long long elapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 since)
        .count();
}

TEST(WindowRedrawLock, CanvasIsTheWindowSizeAndStartsBlack) {
    const POINT extent = txGetExtent();
    EXPECT_EQ(extent.x, 800);
    EXPECT_EQ(extent.y, 600);
    ASSERT_NE(txDC(), nullptr);
    EXPECT_EQ(txDC()->width, 800);
    EXPECT_EQ(txDC()->height, 600);
    EXPECT_EQ(txDC()->pixels[0], 0x000000u);
    EXPECT_NE(txWindow(), nullptr);
}

TEST(WindowRedrawLock, RaiseAndReleasePresentAtOnceAndTheCountBalances) {
    ASSERT_EQ(txtest::redrawLockCount(), 0);
    paintAll(0x0000FF);
    const long before = txtest::presentationCount();
    EXPECT_EQ(txRaiseRedrawLock(), 1);
    EXPECT_GT(txtest::presentationCount(), before);
    EXPECT_EQ(txtest::presentedPixel(10, 10), 0x0000FFu);

    // Under the raised lock the window keeps the last image, however long it waits.
    paintAll(0x00FF00);
    EXPECT_EQ(txRaiseRedrawLock(), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(txtest::presentedPixel(10, 10), 0x0000FFu);
    EXPECT_EQ(txReleaseRedrawLock(), 1);
    EXPECT_EQ(txtest::presentedPixel(10, 10), 0x0000FFu);

    EXPECT_EQ(txReleaseRedrawLock(), 0);
    EXPECT_EQ(txtest::presentedPixel(10, 10), 0x00FF00u);
    // A release at zero stays at zero.
    EXPECT_EQ(txReleaseRedrawLock(), 0);
    EXPECT_EQ(txtest::redrawLockCount(), 0);
}

TEST(WindowRedrawLock, ReleasedLockPresentsWhatIsDrawnOnTenMillisecondTicksAndIdlesOtherwise) {
    ASSERT_EQ(txtest::redrawLockCount(), 0);
    // Drawing all the time with the lock released: shown on each tick, not on each operation.
    const long handedBefore = txtest::framesHandedOver();
    const auto began = std::chrono::steady_clock::now();
    COLORREF last = 0;
    for (int step = 0; elapsedMs(began) < 200; ++step) {
        last = 0x010000u * COLORREF(step % 200 + 1);
        paintRows(0, 1, last);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Ideally 20; the sanitised build and a busy machine leave a wide margin.
    const long handed = txtest::framesHandedOver() - handedBefore;
    EXPECT_GE(handed, 5);
    EXPECT_LE(handed, 21);
    // The last drawing is shown by the next tick.
    const auto stopped = std::chrono::steady_clock::now();
    while (txtest::presentedPixel(799, 0) != last && elapsedMs(stopped) < 1000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(txtest::presentedPixel(799, 0), last);

    // Nothing drawn: no tick presents anything.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const long idleBefore = txtest::presentationCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(txtest::presentationCount(), idleBefore);
}

TEST(WindowRedrawLock, AFrameComposedUnderTheLockNeverShowsHalfDone) {
    // The two pixels compared are kept clear of console text.
    consoleClear();
    std::atomic<bool> stop{false};
    std::atomic<long> mixed{0};
    std::atomic<long> looked{0};
    std::thread watcher([&] {
        while (!stop) {
            const std::vector<COLORREF> frame = txtest::presentedFrame();
            if (frame.size() != 800u * 600u) continue;
            // The top half and the bottom half are always painted in the same frame.
            if (frame[10 * 800 + 795] != frame[590 * 800 + 795]) ++mixed;
            ++looked;
        }
    });
    for (int round = 0; round < 150; ++round) {
        const COLORREF color = (round % 2) ? 0x112233 : 0x445566;
        txRaiseRedrawLock();
        paintRows(0, 300, color);
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 3));
        paintRows(300, 600, color);
        txReleaseRedrawLock();
    }
    stop = true;
    watcher.join();
    EXPECT_GT(looked.load(), 0);
    EXPECT_EQ(mixed.load(), 0);
    EXPECT_EQ(txtest::redrawLockCount(), 0);
}

TEST(WindowRedrawLock, ReleasesToZeroArePacedOnTheRealClock) {
    txtest::useVirtualClock(false);
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < 20; ++frame) {
        txRaiseRedrawLock();
        txReleaseRedrawLock();
    }
    // Twenty releases at least 10 ms apart: 19 full gaps.
    EXPECT_GE(elapsedMs(start), 190);
}

// The wait for the deadline comes after the presentation: a finished frame is handed to the
// window before its release waits, so pacing never holds back what the user sees.
TEST(WindowRedrawLock, AReleasedFrameIsOnShowBeforeTheReleaseReturns) {
    txtest::useVirtualClock(true);
    for (int frame = 0; frame < 5; ++frame) {
        txRaiseRedrawLock();
        paintAll(frame % 2 ? 0x204060 : 0x604020);
        const std::int64_t finished = kitclock::nowUs();
        txReleaseRedrawLock();
        if (frame == 0) continue;  // the first release only sets the grid
        // The virtual clock moves only in the release's wait: handed over at `finished`, and
        // the release then waited about a frame.
        EXPECT_EQ(txtest::lastHandOverUs(), finished) << "frame " << frame;
        EXPECT_GT(kitclock::nowUs() - finished, 5000) << "frame " << frame;
    }
    txtest::useVirtualClock(false);
}

TEST(WindowRedrawLock, PacingIsSkippedOnTheVirtualClock) {
    txtest::useVirtualClock(true);
    const std::int64_t virtualStart = kitclock::nowMs();
    std::vector<long long> releaseUs;
    for (int frame = 0; frame < 50; ++frame) {
        txRaiseRedrawLock();
        const auto start = std::chrono::steady_clock::now();
        txReleaseRedrawLock();
        releaseUs.push_back(std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count());
    }
    const std::int64_t virtualMs = kitclock::nowMs() - virtualStart;
    txtest::useVirtualClock(false);
    // The 49 waits went to the virtual clock...
    EXPECT_GE(virtualMs, 490);
    EXPECT_LT(virtualMs, 510);
    // ...and the real one did not pay for them: a paced release takes about 10 ms. The median
    // stays clear of a busy machine's outliers.
    std::sort(releaseUs.begin(), releaseUs.end());
    EXPECT_LT(releaseUs[releaseUs.size() / 2], 5000);
    EXPECT_EQ(txtest::redrawLockCount(), 0);
}

TEST(WindowRedrawLock, PauseWithRedrawPresentsTwiceKeepsTheCountAndIsRecorded) {
    txtest::clearPauses();
    std::vector<std::pair<int, int>> hooked;
    txtest::onPause([&](int index, int delayMs) { hooked.emplace_back(index, delayMs); });
    txtest::useVirtualClock(true);

    txRaiseRedrawLock();
    paintAll(0x00FFFF);
    const long before = txtest::presentationCount();
    txPauseWithRedraw(30);
    // Shown although the lock is raised.
    EXPECT_EQ(txtest::presentedPixel(400, 300), 0x00FFFFu);
    EXPECT_EQ(txtest::presentationCount() - before, 2);
    EXPECT_EQ(txtest::redrawLockCount(), 1);
    txPauseWithRedraw(0);
    txReleaseRedrawLock();

    txtest::useVirtualClock(false);
    txtest::onPause({});
    EXPECT_EQ(txtest::pauses(), (std::vector<int>{30, 0}));
    EXPECT_EQ(hooked, (std::vector<std::pair<int, int>>{{0, 30}, {1, 0}}));
}

// Releases to zero keep to deadlines 10 ms apart: a frame that costs more than its share is
// followed by one that waits less, and the rate does not drop.
TEST(FramePacing, ReleasesKeepToDeadlinesTenMillisecondsApart) {
    txtest::useVirtualClock(true);
    txRaiseRedrawLock();
    kitclock::sleepMs(20);  // past any deadline left by earlier tests: the grid starts afresh
    txReleaseRedrawLock();
    const std::int64_t start = kitclock::nowUs();
    std::vector<std::int64_t> releasedAtMs;
    for (const int frameCostMs : {4, 14, 4, 9, 4, 25, 4}) {
        txRaiseRedrawLock();
        kitclock::sleepMs(frameCostMs);
        txReleaseRedrawLock();
        releasedAtMs.push_back((kitclock::nowUs() - start) / 1000);
    }
    txtest::useVirtualClock(false);
    // 14 ms ran 4 late: no wait, and the next is back on the grid at 30. 25 ms ran a whole
    // frame late: the grid starts again from there (75 -> 85).
    EXPECT_EQ(releasedAtMs, (std::vector<std::int64_t>{10, 24, 30, 40, 50, 75, 85}));
}

}  // namespace

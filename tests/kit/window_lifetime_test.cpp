// How the window and the process end: the canvas-ready check, closing the window, and the
// program's own release of the kit followed by exit(0).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "kit/boxes/win_messagebox.h"
#include "kit/console/win_console.h"
#include "kit/testing/tx_test.h"
#include "kit/tx.h"
#include "kit/window/window_thread.h"
#include "platform/win_sync.h"

namespace {

TEST(WindowLifetime, OperationsAfterTheWindowHasGoneEndWithStatusOneAndTheirName) {
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"txLine", [] { txLine(0, 0, 10, 10); }},
        {"txRaiseRedrawLock", [] { txRaiseRedrawLock(); }},
        {"txGetExtent", [] { txGetExtent(); }},
        {"txSetColor", [] { txSetColor(0x102030); }},
        {"txMouseX", [] { txMouseX(); }},
    };
    for (const Case& c : cases) {
        // The box goes to standard error headless: caption, then the text.
        EXPECT_EXIT(
            {
                txtest::destroyWindow();
                c.call();
                std::exit(5);
            },
            testing::ExitedWithCode(1), std::string("^") + c.name + ": ")
            << c.name;
    }
}

TEST(WindowLifetime, ClosingTheWindowAsksAndEndsWithStatusZero) {
    EXPECT_EXIT(
        {
            txtest::answerQuestions(true);
            txtest::requestClose();
            std::exit(5);
        },
        testing::ExitedWithCode(0), "Quillo: Close the window");
}

TEST(WindowLifetime, ClosingAnsweredNoKeepsTheProgramRunning) {
    txtest::clearMessageBoxes();
    txtest::answerQuestions(false);
    txtest::requestClose();
    txtest::answerQuestions(true);
    const auto boxes = txtest::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type & 0x0F, MB_YESNO);
    // The window and its thread are still there.
    EXPECT_EQ(txGetExtent().x, 800);
    txtest::movePointer(7, 8);
    EXPECT_EQ(txMouseX(), 7);
}

TEST(WindowLifetime, ReleasingTheKitAndExitingEndsAtOnceWithStatusZero) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EXIT(
        {
            // Keep the window thread busy for long: the end must not wait for it.
            std::thread([] {
                windowThreadRun([] { std::this_thread::sleep_for(std::chrono::seconds(20)); });
            }).detach();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            txRaiseRedrawLock();
            txReleaseRedrawLock();
            HANDLE& windowThread = txWindowThreadHandle();
            if (windowThread != nullptr) {
                CloseHandle(windowThread);
                windowThread = nullptr;
            }
            FreeConsole();
            DeleteCriticalSection(&txKitLock());
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
    // The child starts a program and a window of its own; waiting for the thread would take
    // the twenty seconds.
    EXPECT_LT(tookMs, 5000);
}

}  // namespace

// Main of the long-run tests: one headless canvas window per process, as small as the shared
// canvas allows, so that a frame costs little and a run of 100 000 frames takes seconds. The
// screen takes every position from the canvas extent, so it runs exactly as at 800 x 600.
#include <gtest/gtest.h>

#include <csignal>

#include "kit/testing/tx_test.h"
#include "kit/tx.h"
#include "long_run_canvas.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests)) {
        txtest::useHeadless();
        txCreateWindow(false, longrun::canvasWidth, longrun::canvasHeight);
        // No 10 ms pacing between frames: only the exchange paces them.
        txtest::useVirtualClock(true);
#ifdef _WIN32
        // The tests' sockets, for the whole run.
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 1;
#else
        // As the program's socket start-up does: a send to a gone peer fails, it does not kill.
        std::signal(SIGPIPE, SIG_IGN);
#endif
    }
    return RUN_ALL_TESTS();
}

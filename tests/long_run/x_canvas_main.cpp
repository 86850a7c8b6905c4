// Main of the long-run tests on a real display: a private Xvfb server for the whole run, and
// the small canvas window on it through SDL's x11 driver, so that the window thread uploads
// every frame to an X server as the program does on a desktop.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "harness.h"
#include "kit/testing/tx_test.h"
#include "kit/tx.h"
#include "long_run_canvas.h"
#include "x_long_run.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    // Never destroyed before the window thread is done with it: the process ends first, and
    // the server, told so by SIGTERM, then ends and takes its socket file with it.
    xlongrun::display = new e2e::Display(640, 480);
    if (!xlongrun::display->ok()) {
        std::fprintf(stderr, "no X server for the long runs: %s\n",
                     xlongrun::display->error().c_str());
        return 1;
    }
    setenv("DISPLAY", xlongrun::display->name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    txCreateWindow(false, longrun::canvasWidth, longrun::canvasHeight);
    // No 10 ms pacing between frames: only the exchange paces them.
    txtest::useVirtualClock(true);
    // As the program's socket start-up does: a send to a gone peer fails, it does not kill.
    std::signal(SIGPIPE, SIG_IGN);
    return RUN_ALL_TESTS();
}

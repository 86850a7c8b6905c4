// Clicks shorter than a frame on the shared canvas's controls, with two copies linked over
// loopback: each tap on "+" or "-" changes the brush by exactly one step, each tap on a
// palette swatch picks its colour, and a tap on "Exit" leaves. The canvas's frames wait for
// the peer, so a tap mostly falls in the middle of a frame, after the frame has read the
// button: it must count, once, in the next frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "harness.h"
#include "linked_pair.h"

using namespace e2e;

namespace {

constexpr int kTries = 8;
// Where the brush outline is looked at: in the own pane, clear of everything else.
constexpr int kRingX = 200;
constexpr int kRingY = 250;

// The width of the brush outline around the pointer: the columns that hold its colour.
int ringWidth(const Screenshot& shot, Pixel colour) {
    int columns = 0;
    for (int x = kRingX - 30; x <= kRingX + 30; ++x) {
        if (shot.count(x, kRingY - 30, x + 1, kRingY + 31, colour, 8) > 0) ++columns;
    }
    return columns;
}

bool tapAt(const Display& display, const Window& window, int x, int y) {
    return window.moveMouse(x + 3, y + 2) && window.moveMouse(x, y) && display.click();
}

// After a tap elsewhere, the outline's width as it settles at the ring spot, once it is
// `expected` (or whatever it is after a while).
int settledRingWidth(const Window& window, Pixel colour, int expected) {
    window.moveMouse(kRingX, kRingY);
    const auto shot = window.captureUntil(
        [&](const Screenshot& s) { return ringWidth(s, colour) == expected; }, 1500ms);
    return shot ? ringWidth(*shot, colour) : -1;
}

TEST(ShortClicksOnTheCanvas, PlusMinusPaletteAndExitEachTakeATap) {
#ifndef QUILLO_PATH
    GTEST_SKIP() << "the program was not built";
#else
    SKIP_WITHOUT_OWN_NETWORK();
    LinkedPair pair(linuxCopy("host"), linuxCopy("join"));
    ASSERT_NO_FATAL_FAILURE(pair.link());
    const Display& display = pair.join().display();
    const Window& window = *pair.join().window();
    const Pixel white{255, 255, 255};

    // Radius 1 to start with: the outline is 2 pixels wide, and each step of 0.5 adds one.
    int width = settledRingWidth(window, white, 2);
    ASSERT_EQ(width, 2);
    struct Control {
        const char* name;
        int x, y, step;
    };
    const Control brushControls[] = {{"+", 675, 525, +1}, {"-", 675, 575, -1}};
    for (const Control& control : brushControls) {
        int once = 0;
        for (int attempt = 0; attempt < kTries; ++attempt) {
            ASSERT_TRUE(tapAt(display, window, control.x, control.y));
            const int now = settledRingWidth(window, white, width + control.step);
            if (now == width + control.step) ++once;
            if (now > 0) width = now;
        }
        std::printf("\"%s\": a tap changed the brush by one step %d of %d times\n", control.name,
                    once, kTries);
        EXPECT_EQ(once, kTries) << control.name;
    }

    // The palette: red, green, blue and yellow in turn; the outline takes each colour.
    const Pixel swatches[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    int picked = 0;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const int swatch = attempt % 4;
        ASSERT_TRUE(tapAt(display, window, 75 + 50 * swatch, 550));
        if (settledRingWidth(window, swatches[swatch], width) == width) ++picked;
    }
    std::printf("palette: a tap picked the colour %d of %d times\n", picked, kTries);
    EXPECT_EQ(picked, kTries);

    // "Exit": this side ends, the other shows the ending screen.
    ASSERT_TRUE(tapAt(display, window, 750, 550));
    Program& joiner = pair.join().program();
    EXPECT_EQ(joiner.waitForExit(5s), exitedWith(0)) << joiner.report();
    EXPECT_TRUE(comesToShow(*pair.host().window(), endingShown)) << pair.host().program().report();
#endif
}

// "Exit" is tested before the frame begins; a tap held back from the frame before still
// reaches it. A link each time, the host and the joiner in turn.
TEST(ShortClicksOnTheCanvas, ExitTakesATapOnEitherSide) {
#ifndef QUILLO_PATH
    GTEST_SKIP() << "the program was not built";
#else
    SKIP_WITHOUT_OWN_NETWORK();
    constexpr int kLinks = 4;
    int left = 0;
    for (int link = 0; link < kLinks; ++link) {
        SCOPED_TRACE("link " + std::to_string(link));
        LinkedPair pair(linuxCopy("host"), linuxCopy("join"));
        ASSERT_NO_FATAL_FAILURE(pair.link());
        const bool hostTaps = link % 2 == 0;
        Running& tapping = hostTaps ? pair.host() : pair.join();
        Running& other = hostTaps ? pair.join() : pair.host();
        ASSERT_TRUE(tapAt(tapping.display(), *tapping.window(), 750, 550));
        const auto status = tapping.program().waitForExit(5s);
        if (status == exitedWith(0) && comesToShow(*other.window(), endingShown)) ++left;
        EXPECT_EQ(status, exitedWith(0)) << tapping.program().report();
    }
    std::printf("\"Exit\": a tap left %d of %d times\n", left, kLinks);
    EXPECT_EQ(left, kLinks);
#endif
}

}  // namespace

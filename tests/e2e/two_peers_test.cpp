// Two copies of the real program, each on its own X display, linked over loopback as two
// people would link them: one hosts, the other joins 127.0.0.1; both draw at once; a colour
// picked from the palette arrives in that colour; "Exit" on one side shows
// "Client disconnected" on the other, a key ends it, and both end with status 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "../support/drawing_port_turn.h"
#include "harness.h"

using namespace e2e;

namespace {

const Pixel black{0, 0, 0};
const Pixel white{255, 255, 255};
const Pixel red{255, 0, 0};
const Pixel green{100, 200, 150};  // headings, separators, texts
const Pixel consoleGrey{192, 192, 192};
const Pixel buttonFace{199, 199, 199};
const Pixel hoverFace{160, 160, 0};

bool menuShown(const Screenshot& shot) {
    for (int top : {100, 160, 220, 280}) {
        const Pixel face = shot.pixel(301, top + 3);
        if (!near(face, buttonFace) && !near(face, hoverFace)) return false;
        if (shot.pixel(299, top + 3) != black) return false;
    }
    return true;
}

bool waitingTextShown(const Screenshot& shot) {
    return !menuShown(shot) && shot.count(100, 250, 700, 350, green, 30) > 100;
}

bool promptShown(const Screenshot& shot) {
    return !menuShown(shot) && shot.count(0, 0, 100, 24, consoleGrey, 40) > 10;
}

// The two panes with their separators, the palette and the buttons.
bool canvasShown(const Screenshot& shot) {
    return near(shot.pixel(400, 250), green) && near(shot.pixel(200, 500), green) &&
           shot.pixel(25, 550) == white && shot.pixel(75, 550) == red &&
           near(shot.pixel(790, 510), buttonFace, 40);
}

bool endingShown(const Screenshot& shot) {
    return shot.pixel(75, 550) == black && shot.pixel(400, 250) == black &&
           shot.count(100, 260, 700, 340, green, 40) > 200;
}

// Pixels that are not black in the box [x0, x1) x [y0, y1).
int inkIn(const Screenshot& shot, int x0, int y0, int x1, int y1) {
    int ink = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (shot.pixel(x, y) != black) ++ink;
    return ink;
}

std::filesystem::path workDirectory(const std::string& name) {
    const std::filesystem::path dir = artifactDir() / name;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "QuilloConfig.cfg") << "0";
    for (const char* picture : {"cursor.bmp", "config.sys"})
        std::filesystem::copy_file(std::filesystem::path(PICTURE_DIR) / picture, dir / picture,
                                   std::filesystem::copy_options::overwrite_existing);
    return dir;
}

// Holds the button down and drags from one point to another in small steps, as a hand does.
void stroke(const Display& display, const Window& window, int x0, int y0, int x1, int y1) {
    window.moveMouse(x0, y0);
    display.mouseDown();
    const int steps = 40;
    for (int i = 0; i <= steps; ++i) {
        window.moveMouse(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
        std::this_thread::sleep_for(10ms);
    }
    display.mouseUp();
}

// Presses at (x, y) and holds until the screen shows `next`, then lets go.
// The last look is kept as <name>.png.
bool pressUntil(const Display& display, const Window& window, int x, int y,
                const std::function<bool(const Screenshot&)>& next, const std::string& name) {
    window.moveMouse(x, y);
    display.mouseDown();
    const auto shot = window.captureUntil(next, 10s);
    display.mouseUp();
    if (shot) shot->savePng(artifactDir() / (name + ".png"));
    return shot && next(*shot);
}

TEST(TwoPeers, DrawTogetherPickAColourAndLeave) {
#ifndef QUILLO_PATH
    GTEST_SKIP() << "the program was not built";
#else
    const DrawingPortTurn turn;
    Display hostDisplay(800, 600);
    Display joinDisplay(800, 600);
    ASSERT_TRUE(hostDisplay.ok()) << hostDisplay.error();
    ASSERT_TRUE(joinDisplay.ok()) << joinDisplay.error();

    Program host(hostDisplay, {QUILLO_PATH}, workDirectory("host"), {}, "host");
    Program joiner(joinDisplay, {QUILLO_PATH}, workDirectory("join"), {}, "join");
    const auto hostWindow = host.findWindow();
    const auto joinWindow = joiner.findWindow();
    ASSERT_TRUE(hostWindow.has_value()) << host.report();
    ASSERT_TRUE(joinWindow.has_value()) << joiner.report();

    // Escape hurries the splash; then the menu.
    hostWindow->sendKey("Escape");
    joinWindow->sendKey("Escape");
    ASSERT_TRUE(hostWindow->captureUntil(menuShown, 20s).has_value());
    ASSERT_TRUE(joinWindow->captureUntil(menuShown, 20s).has_value());

    ASSERT_TRUE(pressUntil(hostDisplay, *hostWindow, 400, 125, waitingTextShown, "host-waiting"))
        << (hostDisplay.findWindowsTitled("Error", 1s).empty()
                ? host.report()
                : "an error box: is port 46697 held by another program?");
    ASSERT_TRUE(pressUntil(joinDisplay, *joinWindow, 400, 185, promptShown, "join-prompt")) << joiner.report();
    ASSERT_TRUE(joinDisplay.type("127.0.0.1"));
    ASSERT_TRUE(joinDisplay.key("Return"));

    const auto hostCanvas = hostWindow->captureUntil(canvasShown, 10s);
    const auto joinCanvas = joinWindow->captureUntil(canvasShown, 10s);
    ASSERT_TRUE(hostCanvas && canvasShown(*hostCanvas)) << host.report();
    ASSERT_TRUE(joinCanvas && canvasShown(*joinCanvas)) << joiner.report();
    hostCanvas->savePng(artifactDir() / "host-linked.png");

    // Both draw at the same time: the host across, the joiner down.
    std::thread hostHand([&] { stroke(hostDisplay, *hostWindow, 100, 150, 300, 150); });
    std::thread joinHand([&] { stroke(joinDisplay, *joinWindow, 200, 200, 200, 400); });
    hostHand.join();
    joinHand.join();
    // Park both pointers away from the strokes: each shows as the pointer image at
    // (W / 2 + 350, 450) on the other side.
    hostWindow->moveMouse(350, 450);
    joinWindow->moveMouse(350, 450);
    std::this_thread::sleep_for(300ms);

    const auto hostDrawn = hostWindow->capture();
    const auto joinDrawn = joinWindow->capture();
    ASSERT_TRUE(hostDrawn && joinDrawn);
    hostDrawn->savePng(artifactDir() / "host-drawn.png");
    joinDrawn->savePng(artifactDir() / "join-drawn.png");
    // Each stroke in its user's left pane, and at the other side at W / 2 + x in the right one.
    EXPECT_GT(hostDrawn->count(100, 145, 302, 156, white), 60);  // own, across
    EXPECT_GT(hostDrawn->count(595, 200, 606, 401, white), 60);  // friend's, down
    EXPECT_EQ(hostDrawn->count(190, 190, 211, 401, white), 0);   // not in the own pane
    EXPECT_GT(joinDrawn->count(195, 200, 206, 401, white), 60);  // own, down
    EXPECT_GT(joinDrawn->count(500, 145, 702, 156, white), 60);  // friend's, across
    EXPECT_EQ(joinDrawn->count(90, 140, 190, 160, white), 0);
    EXPECT_GT(inkIn(*hostDrawn, 750, 450, 761, 461), 5);
    EXPECT_GT(inkIn(*joinDrawn, 750, 450, 761, 461), 5);

    // The joiner picks red from the palette, then draws: red on both sides.
    joinWindow->moveMouse(75, 550);
    joinDisplay.mouseDown();
    std::this_thread::sleep_for(300ms);
    joinDisplay.mouseUp();
    stroke(joinDisplay, *joinWindow, 100, 300, 300, 300);
    joinWindow->moveMouse(350, 450);
    std::this_thread::sleep_for(300ms);
    const auto hostRed = hostWindow->capture();
    const auto joinRed = joinWindow->capture();
    ASSERT_TRUE(hostRed && joinRed);
    hostRed->savePng(artifactDir() / "host-red.png");
    joinRed->savePng(artifactDir() / "join-red.png");
    EXPECT_GT(joinRed->count(100, 295, 302, 306, red), 60);
    EXPECT_GT(hostRed->count(500, 295, 702, 306, red), 60);
    EXPECT_EQ(hostRed->count(100, 295, 302, 306, red), 0);

    // "Exit" on the host: it ends at once; the joiner shows the ending screen until a key.
    hostWindow->moveMouse(750, 550);
    hostDisplay.mouseDown();
    EXPECT_EQ(host.waitForExit(10s), exitedWith(0)) << host.report();
    hostDisplay.mouseUp();
    const auto ending = joinWindow->captureUntil(endingShown, 10s);
    ASSERT_TRUE(ending.has_value());
    ending->savePng(artifactDir() / "join-ending.png");
    EXPECT_TRUE(endingShown(*ending)) << joiner.report();
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(joiner.running());
    joinWindow->sendKey("space");
    EXPECT_EQ(joiner.waitForExit(10s), exitedWith(0)) << joiner.report();
#endif
}

}  // namespace

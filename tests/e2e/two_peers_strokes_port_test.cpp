// Two copies of the real program drawing as people do: strokes at several pointer speeds are
// lines on both sides, the joiner's friend pane shows the host's own pane pixel for pixel, "-"
// stops at a one-pixel brush, Ctrl+S saves the panes as shown, and the link's end saves again
// and says where on the other side's ending screen. The share of each stroke drawn is printed
// as a table.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "linked_pair.h"
#include "saved_pictures.h"

namespace {

using namespace e2e;

// Drags along y from x0 to x1 in steps of `step` pixels, pausing `pauseMs` after each move.
void dragAcross(const Display& display, const Window& window, int y, int x0, int x1, int step,
                int pauseMs) {
    window.moveMouse(x0, y);
    display.mouseDown();
    std::this_thread::sleep_for(30ms);
    for (int x = x0 + step; x < x1 + step; x += step) {
        window.moveMouse(std::min(x, x1), y);
        if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    std::this_thread::sleep_for(30ms);
    display.mouseUp();
}

// Of the columns x0 .. x1 - 1 of row y (shifted right by `shift`), the share that is inked.
double shareDrawn(const Screenshot& shot, int y, int x0, int x1, int shift) {
    int inked = 0;
    for (int x = x0; x < x1; ++x) inked += shot.pixel(x + shift, y) != black ? 1 : 0;
    return double(inked) / double(x1 - x0);
}

// The width of the ink on row y around x (0 when there is none).
int inkWidthAround(const Screenshot& shot, int x, int y) {
    int left = x, right = x;
    if (shot.pixel(x, y) == black) return 0;
    while (shot.pixel(left - 1, y) != black) --left;
    while (shot.pixel(right + 1, y) != black) ++right;
    return right - left + 1;
}

TEST(TwoPeers, StrokesAreLinesOnBothSidesAndThePictureIsKept) {
#ifndef QUILLO_PATH
    GTEST_SKIP() << "the program was not built";
#else
    SKIP_WITHOUT_OWN_NETWORK();
    LinkedPair pair(linuxCopy("host"), linuxCopy("join"));
    ASSERT_NO_FATAL_FAILURE(pair.hostWaits());
    const Display& hostDisplay = pair.host().display();
    const auto& hostWindow = pair.host().window();
    const auto& joinWindow = pair.join().window();
    Program& host = pair.host().program();
    Program& joiner = pair.join().program();
    // Below the waiting text: the addresses, the port and "Escape cancels".
    const auto waiting = hostWindow->capture();
    ASSERT_TRUE(waiting.has_value());
    EXPECT_GT(waiting->count(100, 345, 700, 480, green, 30), 300);
    ASSERT_NO_FATAL_FAILURE(pair.link());
    joinWindow->moveMouse(500, 560);

    // The stroke table: a 330-pixel line at each pointer speed, on the host.
    struct Speed {
        const char* name;
        int step, pauseMs, y;
    };
    const Speed speeds[] = {{"40 px, no pause", 40, 0, 80},
                            {"40 px every 16 ms", 40, 16, 150},
                            {"10 px every 16 ms", 10, 16, 220},
                            {"2 px, no pause", 2, 0, 290}};
    for (const Speed& speed : speeds)
        dragAcross(hostDisplay, *hostWindow, speed.y, 40, 370, speed.step, speed.pauseMs);
    // Pointers parked over the bar, where no ring or pointer image shows over a pane.
    hostWindow->moveMouse(500, 560);
    std::this_thread::sleep_for(400ms);
    const auto hostShot = hostWindow->capture();
    const auto joinShot = joinWindow->capture();
    ASSERT_TRUE(hostShot && joinShot);
    hostShot->savePng(artifactDir() / "host-strokes.png");
    joinShot->savePng(artifactDir() / "join-strokes.png");
    std::printf(
        "| pointer moves | share drawn, own pane | share drawn, friend pane |\n"
        "|---|---|---|\n");
    for (const Speed& speed : speeds) {
        // The dot of radius 1 at y covers rows y - 1 and y.
        const double own = shareDrawn(*hostShot, speed.y - 1, 40, 370, 0);
        const double mirrored = shareDrawn(*joinShot, speed.y - 1, 40, 370, 400);
        std::printf("| %s | %.0f%% | %.0f%% |\n", speed.name, 100 * own, 100 * mirrored);
        EXPECT_EQ(own, 1.0) << speed.name;
        EXPECT_EQ(mirrored, 1.0) << speed.name;
    }
    // The friend pane there is the own pane here, one column apart, below the headings.
    int different = 0;
    for (int y = 40; y < 499; ++y)
        for (int x = 1; x < 399; ++x)
            different += hostShot->pixel(x, y) != joinShot->pixel(400 + x, y);
    EXPECT_EQ(different, 0);

    // "-" pressed again and again from radius 1: a dot after each press stays one pixel wide.
    std::printf("| press of \"-\" | dot diameter |\n|---|---|\n");
    for (int press = 1; press <= 4; ++press) {
        hostWindow->moveMouse(675, 575);
        hostDisplay.mouseDown();
        std::this_thread::sleep_for(150ms);
        hostDisplay.mouseUp();
        const int x = 60 + 40 * press;
        hostWindow->moveMouse(x, 400);
        // Held for a few frames: the frame's other button tests may take a quick click's latch.
        hostDisplay.mouseDown();
        std::this_thread::sleep_for(80ms);
        hostDisplay.mouseUp();
        hostWindow->moveMouse(500, 560);
        std::this_thread::sleep_for(200ms);
        const auto shot = hostWindow->capture();
        ASSERT_TRUE(shot.has_value());
        // The one-pixel dot of radius 0.5 at (x, 400) is pixel (x - 1, 399).
        const int diameter = inkWidthAround(*shot, x - 1, 399);
        std::printf("| %d | %d px |\n", press, diameter);
        EXPECT_EQ(diameter, 1) << "press " << press;
    }

    // Ctrl+S on the host: a PNG of the panes as shown, and a notice in the bar.
    hostWindow->moveMouse(500, 560);
    std::this_thread::sleep_for(200ms);
    const auto beforeSave = hostWindow->capture();
    ASSERT_TRUE(hostDisplay.key("ctrl+s"));
    const auto noticeShot = hostWindow->captureUntil(
        [](const Screenshot& shot) { return shot.count(405, 505, 645, 560, green, 30) > 50; }, 5s);
    ASSERT_TRUE(noticeShot.has_value());
    noticeShot->savePng(artifactDir() / "host-saved-notice.png");
    EXPECT_GT(noticeShot->count(405, 505, 645, 560, green, 30), 50);
    const auto saved = filesIn(pair.host().picturesFolder() / "Quillo");
    ASSERT_EQ(saved.size(), 1u);
    const Screenshot picture = readPng(saved[0]);
    ASSERT_EQ(picture.width(), 800);
    ASSERT_EQ(picture.height(), 500);
    std::filesystem::copy_file(saved[0], artifactDir() / "saved-picture.png",
                               std::filesystem::copy_options::overwrite_existing);
    int mismatched = 0;
    for (int y = 0; y < 499; ++y)
        for (int x = 0; x < 800; ++x) mismatched += picture.pixel(x, y) != beforeSave->pixel(x, y);
    EXPECT_EQ(mismatched, 0);
    // After two seconds the notice is gone.
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(hostWindow->capture()->count(405, 505, 645, 560, green, 30), 0);

    // "Exit" on the host saves again; the joiner saves too and says where under its message.
    hostWindow->moveMouse(750, 550);
    hostDisplay.mouseDown();
    EXPECT_EQ(host.waitForExit(10s), exitedWith(0)) << host.report();
    hostDisplay.mouseUp();
    EXPECT_EQ(filesIn(pair.host().picturesFolder() / "Quillo").size(), 2u);
    const auto ending = joinWindow->captureUntil(endingShown, 10s);
    ASSERT_TRUE(ending.has_value());
    ending->savePng(artifactDir() / "join-ending.png");
    EXPECT_TRUE(endingShown(*ending));
    EXPECT_GT(ending->count(20, 335, 780, 380, green, 30), 100);  // the saved line
    const auto joinSaved = filesIn(pair.join().picturesFolder() / "Quillo");
    ASSERT_EQ(joinSaved.size(), 1u);
    std::filesystem::copy_file(joinSaved[0], artifactDir() / "join-saved-picture.png",
                               std::filesystem::copy_options::overwrite_existing);
    joinWindow->sendKey("space");
    EXPECT_EQ(joiner.waitForExit(10s), exitedWith(0)) << joiner.report();
#endif
}

}  // namespace

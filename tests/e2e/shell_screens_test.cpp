// The main menu and the options dialog in a real window under Xvfb, looked at in screenshots.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "harness.h"

using namespace e2e;

namespace {

const Pixel buttonFace{199, 199, 199};
const Pixel hoverFace{160, 160, 0};
const Pixel titleGreen{100, 200, 150};
const Pixel white{255, 255, 255};

// Each of the four buttons fills x 300 to 499 of its 50 rows; x 299 and 500 stay black.
bool menuShown(const Screenshot& shot) {
    for (int top : {100, 160, 220, 280}) {
        const int row = top + 3;
        const bool face =
            near(shot.pixel(301, row), buttonFace) || near(shot.pixel(301, row), hoverFace);
        const bool edgesFilled = near(shot.pixel(300, row), shot.pixel(301, row), 0) &&
                                 near(shot.pixel(499, row), shot.pixel(301, row), 0);
        if (!face || !edgesFilled || shot.pixel(299, row) != Pixel{} ||
            shot.pixel(500, row) != Pixel{}) {
            return false;
        }
    }
    // The title, "Quillo" in green, in its band above the buttons.
    return shot.count(200, 10, 600, 95, titleGreen, 30) > 100;
}

// The mode group's white frame, starting at (200, 300), and the two buttons' faces.
bool dialogShown(const Screenshot& shot) {
    return shot.pixel(200, 330) == white && shot.pixel(599, 310) == Pixel{} &&
           shot.count(200, 300, 601, 361, white) > 400 && near(shot.pixel(316, 501), buttonFace) &&
           near(shot.pixel(406, 501), buttonFace) && shot.pixel(301, 103) == Pixel{};
}

TEST(ShellScreens, MenuShowsItsButtonsAndOptionsOpensTheDialog) {
#ifndef SHELL_DEMO_PATH
    GTEST_SKIP() << "shell_demo was not built";
#else
    Display display(800, 600);
    ASSERT_TRUE(display.ok()) << display.error();
    const std::filesystem::path work = artifactDir() / "work";
    std::filesystem::create_directories(work);
    std::ofstream(work / "QuilloConfig.cfg") << "0";
    std::filesystem::copy_file(std::filesystem::path(PICTURE_DIR) / "cursor.bmp",
                               work / "cursor.bmp");

    Program demo(display, {SHELL_DEMO_PATH}, work);
    ASSERT_TRUE(demo.waitForLine("menu").has_value()) << demo.report();
    const auto window = demo.findWindow();
    ASSERT_TRUE(window.has_value()) << demo.report();

    const auto menu = window->captureUntil(menuShown);
    ASSERT_TRUE(menu.has_value());
    menu->savePng(artifactDir() / "menu.png");
    EXPECT_TRUE(menuShown(*menu));

    // Every press is held the way a hand holds it, across frames: a tap that starts and ends
    // between two frames is latched once, and the first button a frame tests takes the latch.
    ASSERT_TRUE(window->moveMouse(400, 245));  // "Options"
    ASSERT_TRUE(display.mouseDown());
    const auto dialog = window->captureUntil(dialogShown);
    ASSERT_TRUE(dialog.has_value());
    dialog->savePng(artifactDir() / "options.png");
    EXPECT_TRUE(dialogShown(*dialog)) << demo.report();
    // Still held over where "Options" was: nothing in the dialog is pressed.
    std::this_thread::sleep_for(200ms);
    const auto held = window->capture();
    ASSERT_TRUE(held.has_value());
    EXPECT_TRUE(dialogShown(*held));
    ASSERT_TRUE(display.mouseUp());

    ASSERT_TRUE(window->moveMouse(425, 510));  // "Cancel"
    ASSERT_TRUE(display.mouseDown());
    EXPECT_TRUE(window->captureUntil(menuShown).has_value());
    ASSERT_TRUE(display.mouseUp());

    ASSERT_TRUE(window->moveMouse(400, 185));  // "Client"
    ASSERT_TRUE(display.mouseDown());
    EXPECT_TRUE(demo.waitForLine("choice 2").has_value()) << demo.report();
    ASSERT_TRUE(display.mouseUp());
    EXPECT_EQ(demo.waitForExit(5s), exitedWith(0)) << demo.report();
    std::ifstream stored(work / "QuilloConfig.cfg");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stored), {}), "0");
#endif
}

}  // namespace

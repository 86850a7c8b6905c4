/*
 * Runs MainMenu::run on a second thread through ScreenRun while the test thread moves the pointer,
 * holds the left button and reads the pixels the window was given. A test waits for frames or
 * pixels before it judges a picture, then presses a button so that the menu returns. Pointer,
 * button and appState outlive a single test, so the fixture resets them. "Exit" is tested in a
 * child process, because that choice ends the program.
 */
#include "app/main_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/pointer_cursor.h"
#include "app/settings_file.h"
#include "kit/testing/tx_test.h"
#include "kit/tx.h"
#include "named_rows.h"
#include "platform/win_sync.h"
#include "screen_driver.h"
#include "working_dir.h"

namespace {

// The 800 x 600 canvas: every button spans x 300 to 500 (edges pressable), 50 high, 10 apart.
constexpr int serverX = 400, serverY = 125;
// Rows start every 60 pixels from y 100, so the third button begins at 220 with its middle at 220
// + 25 = 245, and the fourth at 280 with its middle at 305.
constexpr int optionsX = 400, optionsY = 245;
constexpr int exitX = 400, exitY = 305;
constexpr COLORREF buttonFace = 0xC7C7C7;
constexpr COLORREF buttonHover = 0x00A0A0;
// Pixels the options dialog draws and the menu does not: the group's left frame line and the
// face of "OK".
constexpr int dialogFrameX = 200, dialogFrameY = 330;
constexpr int dialogOkX = 320, dialogOkY = 510;

// (302, 102) lies just inside the corner of "Server", clear of its caption, and takes the hover
// colour when the pointer is over the button. The second pixel rules out the dialog, whose frame
// is white there; an all-black canvas fails the first check.
bool menuShown() {
    const COLORREF serverFace = txtest::presentedPixel(302, 102);
    return (serverFace == buttonFace || serverFace == buttonHover) &&
           txtest::presentedPixel(dialogFrameX, dialogFrameY) == 0x000000;
}
bool dialogShown() { return txtest::presentedPixel(dialogFrameX, dialogFrameY) == 0xFFFFFF; }

class MainMenuTest : public testing::Test {
protected:
    void SetUp() override {
        appState.fullScreen = 0;
        txtest::movePointer(0, 0);
        releaseLeftButton();
        ASSERT_TRUE(showBlackCanvas());
    }
    void TearDown() override {
        releaseLeftButton();
        appState.fullScreen = 0;
    }
    FreshWorkingDir dir_;  // "OK" in the dialog writes the settings file
};

struct PointerCase {
    const char* name;
    int x;
    int y;
    bool buttonDown;
    std::optional<ScreenChoice> choice;  // nullopt: nothing is pressed, the menu goes on
    PRINTS_AS_ITS_NAME(PointerCase)
};

// Edges count: every button takes in x 300 to 500 and its rows y to y + 50.
const PointerCase pointerCases[] = {
    {"ServerTopLeftCorner", 300, 100, true, SCREEN_HOST},
    {"ServerBottomRightCorner", 500, 150, true, SCREEN_HOST},
    {"Client", 400, 185, true, SCREEN_JOIN},
    {"ClientBottomRightCorner", 500, 210, true, SCREEN_JOIN},
    {"LeftOfServer", 299, 120, true, std::nullopt},
    {"RightOfServer", 501, 120, true, std::nullopt},
    {"BetweenServerAndClient", 400, 155, true, std::nullopt},
    {"BelowExit", 400, 331, true, std::nullopt},
    {"OverServerWithoutTheButton", serverX, serverY, false, std::nullopt},
};

class MainMenuPointer : public MainMenuTest, public testing::WithParamInterface<PointerCase> {};

TEST_P(MainMenuPointer, PressesWhatIsUnderIt) {
    const PointerCase& c = GetParam();
    txtest::movePointer(c.x, c.y);
    txtest::setLeftButton(c.buttonDown);
    ScreenRun<ScreenChoice> menu(MainMenu::run);

    if (c.choice) {
        EXPECT_EQ(menu.wait(), *c.choice);
    } else {
        ASSERT_TRUE(waitFrames(10));
        EXPECT_FALSE(menu.returned());
        EXPECT_TRUE(menuShown());
        pressAt(serverX, serverY);
        EXPECT_EQ(menu.wait(), SCREEN_HOST);
    }
    EXPECT_EQ(txtest::redrawLockCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Positions, MainMenuPointer, testing::ValuesIn(pointerCases), RowName());

// With the lock already at 2, a frame takes it to 3 and back without touching zero, so nothing is
// presented and waitFrames would time out. The press is therefore in place before the menu starts.
TEST_F(MainMenuTest, ReturnsWithTheLockWhereItFoundIt) {
    txRaiseRedrawLock();
    txRaiseRedrawLock();
    pressAt(400, 185);
    ScreenRun<ScreenChoice> menu(MainMenu::run);
    EXPECT_EQ(menu.wait(), SCREEN_JOIN);
    EXPECT_EQ(txtest::redrawLockCount(), 2);
    txReleaseRedrawLock();
    txReleaseRedrawLock();
}

struct LeaveDialogCase {
    const char* name;
    int x;
    int y;
    std::optional<std::string> stored;
    PRINTS_AS_ITS_NAME(LeaveDialogCase)
};

const LeaveDialogCase leaveDialogCases[] = {
    {"Cancel", 425, 510, std::nullopt},
    {"Ok", 335, 510, "0"},
};

class MainMenuOptions : public MainMenuTest, public testing::WithParamInterface<LeaveDialogCase> {};

// One press, held throughout, drives both screens: it opens the dialog from "Options", leaves it
// once the pointer reaches the case's button, and finally chooses "Server". Moving the pointer is
// all that decides what gets pressed.
TEST_P(MainMenuOptions, DialogRunsInPlaceAndTheMenuComesBackOnBlack) {
    const LeaveDialogCase& c = GetParam();
    pressAt(optionsX, optionsY);
    ScreenRun<ScreenChoice> menu(MainMenu::run);
    ASSERT_TRUE(waitUntil(dialogShown));

    txtest::movePointer(c.x, c.y);  // the button is still held
    // y 510 is below the menu's last button, so the held press does nothing when the menu comes
    // back.
    ASSERT_TRUE(waitUntil(menuShown));
    ASSERT_TRUE(waitFrames(3));
    EXPECT_FALSE(menu.returned());
    EXPECT_EQ(txtest::presentedPixel(dialogOkX, dialogOkY), 0x000000u);
    EXPECT_EQ(readFile(SettingsFile::fileName), c.stored);

    txtest::movePointer(serverX, serverY);
    EXPECT_EQ(menu.wait(), SCREEN_HOST);
    EXPECT_EQ(txtest::redrawLockCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(LeaveWith, MainMenuOptions, testing::ValuesIn(leaveDialogCases),
                         RowName());

TEST_F(MainMenuTest, TitleIsCentredByItsMeasuredWidthInItsColour) {
    ScreenRun<ScreenChoice> menu(MainMenu::run);
    ASSERT_TRUE(waitFrames(3));
    const std::vector<COLORREF> frame = txtest::presentedFrame();
    const int width = txGetExtent().x;
    // Both start outside the row, so the first ink pixel replaces them; without any ink firstInk
    // stays at the width and its upper bound below fails.
    int firstInk = width;
    int lastInk = -1;
    bool titleColour = false;
    for (int y = 10; y < 10 + 70; ++y) {  // the title's rows, above the buttons
        for (int x = 0; x < width; ++x) {
            const COLORREF pixel = frame[std::size_t(y) * std::size_t(width) + x];
            if (pixel == 0x000000) continue;
            firstInk = std::min(firstInk, x);
            lastInk = std::max(lastInk, x);
            titleColour = titleColour || pixel == 0x96C864;
        }
    }
    pressAt(serverX, serverY);
    EXPECT_EQ(menu.wait(), SCREEN_HOST);

    txSelectFont("Papyrus", 70, 0, 0, false, false, false);
    const int titleWidth = txGetTextExtent("Quillo").cx;
    // For a text 200 wide on 800 this gives 400 - 100 = 300: the first ink may lie at 300 to 308
    // and the last at 491 to 499.
    const int left = width / 2 - titleWidth / 2;
    EXPECT_TRUE(titleColour);
    EXPECT_GE(firstInk, left);
    EXPECT_LE(firstInk, left + 8);  // no more than a side bearing in
    EXPECT_LT(lastInk, left + titleWidth);
    EXPECT_GE(lastInk, left + titleWidth - 9);
}

// Run in the child that "Exit" ends, after exit(0) has begun: the kit's resources must have
// been released first.
void requireKitReleased() {
    if (txWindowThreadHandle() != nullptr) std::_Exit(3);
    if (!txKitLock().deleted) std::_Exit(4);
}

// Exit handlers run in reverse order of registration, so requireKitReleased, registered just
// before the menu starts, runs ahead of those registered earlier. The statuses 3 to 6 tell which
// step went wrong, and _Exit keeps later handlers from changing them.
TEST(MainMenuExit, ReleasesTheKitAndEndsWithStatusZero) {
    EXPECT_EXIT(
        {
            if (txWindowThreadHandle() == nullptr) std::_Exit(5);  // nothing to release
            std::atexit(requireKitReleased);
            pressAt(exitX, exitY);
            MainMenu::run();
            std::_Exit(6);  // returned instead of ending the program
        },
        testing::ExitedWithCode(0), "");
}

// An 11 x 11 red picture with one black pixel in its middle, which must be left out.
HDC makeRedCursor() {
    txSetColor(0x0000FF);
    txSetFillColor(0x0000FF);
    txRectangle(0, 0, 11, 11);
    txSetColor(0x000000);
    txSetFillColor(0x000000);
    txRectangle(5, 5, 6, 6);
    // The picture is drawn on the main canvas and copied off it, so no screen may be running. The
    // caller frees the returned DC with txDeleteDC.
    HDC image = txCreateCompatibleDC(11, 11);
    txBitBlt(image, 0, 0, 11, 11, txDC(), 0, 0);
    return image;
}

TEST_F(MainMenuTest, PointerImageIsDrawnOnlyInFullScreen) {
    pointerCursorImage = makeRedCursor();
    const int px = 310, py = 110;  // over "Server", away from its caption
    txtest::movePointer(px, py);
    for (BYTE fullScreen : {0, 1}) {
        SCOPED_TRACE("fullScreen " + std::to_string(fullScreen));
        appState.fullScreen = fullScreen;
        ScreenRun<ScreenChoice> menu(MainMenu::run);
        ASSERT_TRUE(waitFrames(3));
        // The pointer is over "Server", so the hover colour shows wherever the image is not drawn.
        // Offsets 0 and 10 are the image's first and last pixels, 5 is its black middle and 11 is
        // just outside.
        const COLORREF corner = fullScreen ? 0x0000FF : buttonHover;
        EXPECT_EQ(txtest::presentedPixel(px, py), corner);
        EXPECT_EQ(txtest::presentedPixel(px + 10, py + 10), corner);
        EXPECT_EQ(txtest::presentedPixel(px + 5, py + 5), buttonHover);  // black left out
        EXPECT_EQ(txtest::presentedPixel(px + 11, py + 11), buttonHover);
        txtest::setLeftButton(true);
        EXPECT_EQ(menu.wait(), SCREEN_HOST);
        // Without this the held press would end the second menu before its picture is checked.
        releaseLeftButton();
    }
    txDeleteDC(pointerCursorImage);
    pointerCursorImage = nullptr;
}

}  // namespace

/*
 * Runs OptionsDialog::run on its own thread, drives it by pointer and held button, then checks
 * what it left behind: the settings file, appState and the recorded message boxes. runDialog does
 * the whole round for tests that need only the outcome; the others start a ScreenRun themselves to
 * look at the dialog while it is open. The working folder is fresh for each test, so a file found
 * there came from that test.
 */
#include "app/options_dialog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/settings_file.h"
#include "kit/boxes/win_messagebox.h"
#include "kit/testing/tx_test.h"
#include "named_rows.h"
#include "screen_driver.h"
#include "working_dir.h"

namespace {

// The 800 x 600 canvas: the group's frame starts at (200, 300), its items' discs at (210, 320)
// and (210, 337); "OK" spans (315, 500) to (355, 520), "Cancel" (405, 500) to (445, 520).
struct Point {
    int x;
    int y;
};
// The y of an item serves twice: as the place to click and as the row in which dotShown reads the
// dot's pixel.
constexpr Point windowedItem{212, 325};
constexpr Point fullscreenItem{212, 342};
constexpr Point okCorner{355, 520};
constexpr Point cancel{425, 510};
const std::string settingsName = SettingsFile::fileName;

bool dialogShown() { return txtest::presentedPixel(200, 330) == 0xFFFFFF; }
// The item's dot (black) shows in the middle of its white disc.
bool dotShown(Point item) { return txtest::presentedPixel(215, item.y) == 0x000000; }
// Both items are checked because on a black canvas dotShown holds for either one; a drawn dialog
// has just one black middle.
bool selectionShown(Point item, Point other) { return dotShown(item) && !dotShown(other); }

void moveWithButtonHeld(Point to) {
    txtest::movePointer(to.x, to.y);
    txtest::setLeftButton(true);
}

class OptionsDialogTest : public testing::Test {
protected:
    void SetUp() override {
        txtest::movePointer(0, 0);
        releaseLeftButton();
        txtest::clearMessageBoxes();
        ASSERT_TRUE(showBlackCanvas());
    }
    void TearDown() override {
        releaseLeftButton();
        // PressesNothing sets no mode of its own and relies on this reset to start windowed.
        appState.fullScreen = 0;
    }
    // Runs the dialog; on the way, clicks `item` (when given) and waits until it shows as
    // chosen, then leaves with a press at `leave`.
    void runDialog(std::optional<Point> item, Point leave) {
        ScreenRun<void> dialog(OptionsDialog::run);
        if (item) {
            const Point other = item->y == windowedItem.y ? fullscreenItem : windowedItem;
            moveWithButtonHeld(*item);
            // The dialog polls, so without this wait the pointer could move on to `leave` before
            // any frame saw it over the item.
            ASSERT_TRUE(waitUntil([&] { return selectionShown(*item, other); }));
        }
        moveWithButtonHeld(leave);
        dialog.wait();
        releaseLeftButton();
        EXPECT_EQ(txtest::redrawLockCount(), 0);
    }
    FreshWorkingDir dir_;
};

struct StoreCase {
    const char* name;
    BYTE fullScreen;
    std::optional<Point> click;
    Point leave;
    std::optional<std::string> stored;  // the settings file afterwards; nullopt: none
    PRINTS_AS_ITS_NAME(StoreCase)
};

const StoreCase storeCases[] = {
    {"FullScreenOkUntouched", 1, std::nullopt, okCorner, "1"},
    {"WindowedOkUntouched", 0, std::nullopt, okCorner, "0"},
    {"WindowedChosenInFullScreen", 1, windowedItem, okCorner, "0"},
    {"FullscreenChosenInWindowed", 0, fullscreenItem, okCorner, "1"},
    {"WindowedChosenThenCancel", 1, windowedItem, cancel, std::nullopt},
};

class OptionsDialogStore : public OptionsDialogTest,
                           public testing::WithParamInterface<StoreCase> {};

// The file takes the choice while appState keeps the running mode: in "WindowedChosenInFullScreen"
// the mode is 1, "0" is stored, and the mode is still 1 afterwards.
TEST_P(OptionsDialogStore, OkStoresTheChoiceAndNeverChangesTheRunningMode) {
    const StoreCase& c = GetParam();
    appState.fullScreen = c.fullScreen;

    runDialog(c.click, c.leave);

    EXPECT_EQ(readFile(settingsName), c.stored);
    EXPECT_EQ(appState.fullScreen, c.fullScreen);
    EXPECT_TRUE(txtest::messageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Choices, OptionsDialogStore, testing::ValuesIn(storeCases), RowName());

TEST_F(OptionsDialogTest, CancelLeavesAnEarlierFileAlone) {
    // The line end marks this as the earlier file, since a save writes the digit alone.
    writeFile(settingsName, "1\n");
    appState.fullScreen = 1;
    runDialog(windowedItem, cancel);
    EXPECT_EQ(readFile(settingsName), "1\n");
}

// After the first round the file says "0" while the mode is still 1, so the item shown as chosen
// tells which of the two the dialog starts from.
TEST_F(OptionsDialogTest, ReopeningStartsFromTheRunningModeNotTheStoredOne) {
    appState.fullScreen = 1;
    runDialog(windowedItem, okCorner);
    ASSERT_EQ(readFile(settingsName), "0");

    ASSERT_TRUE(showBlackCanvas());  // the first dialog's last frame showed "Windowed" chosen
    ScreenRun<void> again(OptionsDialog::run);
    ASSERT_TRUE(waitUntil(dialogShown));
    ASSERT_TRUE(waitFrames(2));
    EXPECT_TRUE(selectionShown(fullscreenItem, windowedItem));
    moveWithButtonHeld(cancel);
    again.wait();
}

struct MissCase {
    const char* name;
    Point press;
    PRINTS_AS_ITS_NAME(MissCase)
};

// (400, 245) is where the main menu's "Options" sits: a press held over from it must press
// nothing here. (380, 510) lies between "OK" and "Cancel".
const MissCase missCases[] = {
    {"HeldOverFromOptions", {400, 245}},
    {"BetweenTheButtons", {380, 510}},
};

class OptionsDialogMiss : public OptionsDialogTest, public testing::WithParamInterface<MissCase> {};

// Ten frames with the press held give the dialog time to react; it must stay open, keep its
// selection and write no file. Moving the same held press to "OK" then shows that the dialog still
// takes it, storing "0" for windowed.
TEST_P(OptionsDialogMiss, PressesNothing) {
    const MissCase& c = GetParam();
    moveWithButtonHeld(c.press);  // down before the dialog starts
    ScreenRun<void> dialog(OptionsDialog::run);
    ASSERT_TRUE(waitUntil(dialogShown));
    ASSERT_TRUE(waitFrames(10));
    EXPECT_FALSE(dialog.returned());
    EXPECT_TRUE(selectionShown(windowedItem, fullscreenItem));
    EXPECT_FALSE(std::filesystem::exists(settingsName));

    moveWithButtonHeld(okCorner);
    dialog.wait();
    EXPECT_EQ(readFile(settingsName), "0");
}

INSTANTIATE_TEST_SUITE_P(Pointer, OptionsDialogMiss, testing::ValuesIn(missCases), RowName());

// A folder stands where the file should go, so the save cannot open it. The dialog must still
// return, with a single box carrying the system's text for the error, and the folder must stay in
// place.
TEST_F(OptionsDialogTest, FailedSaveIsShownInAnErrorBox) {
    std::filesystem::create_directory(settingsName);  // stops root as well
    appState.fullScreen = 0;

    runDialog(fullscreenItem, okCorner);

    const auto boxes = txtest::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].type, UINT(MB_ICONERROR | MB_OK));
    EXPECT_NE(boxes[0].text.find("could not be saved"), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find(std::strerror(folderOpenedAsFileErrno)), std::string::npos)
        << boxes[0].text;
    EXPECT_TRUE(std::filesystem::is_directory(settingsName));
}

}  // namespace

// The brush controls on the headless canvas: the strip as drawn, the pick table from the bar,
// and the radius buttons with their shared edge row.
#include <gtest/gtest.h>

#include <cmath>

#include "app/app_state.h"
#include "app/palette_brush.h"
#include "kit/testing/tx_test.h"
#include "kit/tx.h"
#include "platform/win_keys.h"
#include "widgets/font_description.h"
#include "widgets/push_button.h"

namespace {

// Not a palette colour, so a pick that should not happen shows.
constexpr COLORREF untouched = 0x123456;

class PaletteBrushTest : public ::testing::Test {
protected:
    void SetUp() override {
        appState.brushColor = untouched;
        appState.brushRadius = 1.0f;
        txtest::setLeftButton(false);
        GetAsyncKeyState(VK_LBUTTON);  // drop a latched press
        txtest::movePointer(100, 100);
        // The canvas as the shared canvas leaves it before the pick: grey above the bar (so
        // the bar's black is told apart), the black bar, the strip.
        txSetFillColor(0x808080);
        txClear();
        txSetColor(0x000000);
        txSetFillColor(0x000000);
        txRectangle(0, 600 - 99, 800, 600);
        drawPaletteStrip();
    }
};

TEST_F(PaletteBrushTest, StripFillsEightSwatchesFromTheLeftAndLeavesBlackSelected) {
    txSetColor(0x00AA00);
    txSetFillColor(0x0000AA);
    drawPaletteStrip();
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(txGetPixel(50 * i, 501), appState.palette[i]);
        EXPECT_EQ(txGetPixel(50 * i + 49, 599), appState.palette[i]);
        EXPECT_EQ(txGetPixel(50 * i + 25, 550), appState.palette[i]);
        EXPECT_EQ(txGetPixel(50 * i + 25, 500), 0x808080u);  // nothing above the bar
    }
    EXPECT_EQ(txGetPixel(400, 550), 0x000000u);
    EXPECT_EQ(txGetColor(), 0x000000u);
    EXPECT_EQ(txGetFillColor(), 0x000000u);
}

struct PickCase {
    int x;
    int y;
    bool leftDown;
    COLORREF expected;
};

class PaletteBrushPickTest : public PaletteBrushTest,
                             public ::testing::WithParamInterface<PickCase> {};

TEST_P(PaletteBrushPickTest, PicksThePixelUnderTheSnapshotOnlyInThePickArea) {
    const PickCase c = GetParam();
    pickBrushColor(c.leftDown, c.x, c.y);
    EXPECT_EQ(appState.brushColor, c.expected) << "at (" << c.x << ", " << c.y << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Table, PaletteBrushPickTest,
    ::testing::Values(PickCase{0, 501, true, 0xFFFFFF},     // first swatch, top-left
                      PickCase{49, 599, true, 0xFFFFFF},    // first swatch, bottom-right
                      PickCase{50, 501, true, 0x0000FF},    // red
                      PickCase{175, 540, true, 0xFF0000},   // blue
                      PickCase{399, 550, true, 0x000000},   // black, swatch 7
                      PickCase{400, 501, true, 0x000000},   // the bar's black column
                      PickCase{401, 501, true, untouched},  // right of the fixed bound
                      PickCase{200, 500, true, untouched},  // separator row, above the bar
                      PickCase{60, 550, false, untouched},  // button up
                      PickCase{-1, 550, true, untouched},   // negative x counts as huge
                      PickCase{100, 600, true, untouched},  // below the canvas: no pixel
                      PickCase{100, 2147483647, true, untouched}));

struct RadiusButtons {
    FontSpec font{"Arial", 0, false, false, false};
    PushButton plus{"+", 800 - 150, 600 - 99, 50, 50, font};
    PushButton minus{"-", 800 - 150, 600 - 49, 50, 50, font};
};

TEST_F(PaletteBrushTest, PlusAndMinusStepByHalfWhileHeldAndStopAtTheBounds) {
    RadiusButtons buttons;
    txtest::setLeftButton(true);

    txtest::movePointer(670, 520);  // "+"
    for (float expected : {1.5f, 2.0f, 2.5f, 3.0f}) {
        adjustBrushRadius(buttons.plus, buttons.minus);
        EXPECT_EQ(appState.brushRadius, expected);
    }
    // "-" held from 1.0 stops at half a pixel, where a dot is one pixel, and never turns round.
    appState.brushRadius = 1.0f;
    txtest::movePointer(670, 580);  // "-"
    for (float expected : {0.5f, 0.5f, 0.5f, 0.5f}) {
        adjustBrushRadius(buttons.plus, buttons.minus);
        EXPECT_EQ(appState.brushRadius, expected);
    }
    // "+" held stops at 200, a dot as wide as the pane.
    appState.brushRadius = 199.0f;
    txtest::movePointer(670, 520);
    for (float expected : {199.5f, 200.0f, 200.0f}) {
        adjustBrushRadius(buttons.plus, buttons.minus);
        EXPECT_EQ(appState.brushRadius, expected);
    }
    txtest::setLeftButton(false);
    GetAsyncKeyState(VK_LBUTTON);
    adjustBrushRadius(buttons.plus, buttons.minus);
    EXPECT_EQ(appState.brushRadius, 200.0f);
}

TEST(BrushRadius, ValuesOutsideTheBoundsAreHeldAtThem) {
    EXPECT_EQ(heldBrushRadius(-3.0f), 0.5f);
    EXPECT_EQ(heldBrushRadius(0.0f), 0.5f);
    EXPECT_EQ(heldBrushRadius(std::nanf("")), 0.5f);
    EXPECT_EQ(heldBrushRadius(0.5f), 0.5f);
    EXPECT_EQ(heldBrushRadius(17.5f), 17.5f);
    EXPECT_EQ(heldBrushRadius(3.0e38f), 200.0f);
    EXPECT_EQ(heldBrushRadius(INFINITY), 200.0f);
}

TEST_F(PaletteBrushTest, TheRowAndColumnSharedByPlusAndMinusLeaveTheRadius) {
    RadiusButtons buttons;
    txtest::setLeftButton(true);
    for (POINT p : {POINT{650, 551}, POINT{675, 551}, POINT{700, 551}}) {
        SCOPED_TRACE(p.x);
        txtest::movePointer(p.x, p.y);
        ASSERT_TRUE(buttons.plus.isPressed());
        ASSERT_TRUE(buttons.minus.isPressed());
        appState.brushRadius = 2.0f;
        adjustBrushRadius(buttons.plus, buttons.minus);
        EXPECT_EQ(appState.brushRadius, 2.0f);
    }
}

}  // namespace

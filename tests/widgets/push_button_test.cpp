#include <cstring>
#include <string>

#include "widget_fixture.h"
#include "widgets/push_button.h"
#include "widgets/radio_button.h"

namespace {

using PushButtonTest = WidgetTest;

// The button of the examples: (100, 100), 200 x 50.
PushButton exampleButton() {
    return PushButton("OK", 100, 100, 200, 50, FontSpec("Arial", 0, false, false, false));
}

TEST_F(PushButtonTest, ConstructorFillsTheRecord) {
    const PushButton b = exampleButton();
    EXPECT_EQ(b.x, 100);
    EXPECT_EQ(b.y, 100);
    EXPECT_EQ(b.width, 200);
    EXPECT_EQ(b.height, 50);
    EXPECT_EQ(b.fillColor, 0xC7C7C7u);
    EXPECT_EQ(b.hoverColor, 0x00A0A0u);
    EXPECT_EQ(b.disabledColor, 0x646464u);
    EXPECT_FALSE(b.disabled);
    EXPECT_STREQ(b.caption.text, "OK");
    EXPECT_EQ(b.caption.x, 0);
    EXPECT_EQ(b.caption.y, 0);
    EXPECT_EQ(b.caption.color, 0x000000u);
    EXPECT_STREQ(b.caption.font.faceName, "Arial");
}

TEST_F(PushButtonTest, HitTestTakesInAllFourEdges) {
    struct Case {
        int px, py;
        bool inside;
    };
    const Case cases[] = {
        {300, 150, true},  {100, 100, true}, {300, 100, true},  {100, 150, true}, {200, 125, true},
        {301, 150, false}, {99, 150, false}, {300, 151, false}, {200, 99, false}, {99, 99, false},
    };
    const PushButton b = exampleButton();
    txtest::setLeftButton(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.px << ", " << c.py << ")");
        txtest::movePointer(c.px, c.py);
        EXPECT_EQ(b.containsPointer(), c.inside);
        EXPECT_EQ(b.isPressed(), c.inside);
    }
}

TEST_F(PushButtonTest, FaceColourFollowsPointerAndDisabledAndCaptionStaysBlack) {
    struct Case {
        const char* name;
        int px, py;
        bool disabled;
        COLORREF face;
    };
    const Case cases[] = {
        {"away", 790, 590, false, 0xC7C7C7},
        {"hover on the bottom-right edge", 300, 150, false, 0x00A0A0},
        {"disabled under the pointer", 300, 150, true, 0x646464},
        {"disabled away", 790, 590, true, 0x646464},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        txSetFillColor(0x000000);
        txClear();
        txtest::movePointer(c.px, c.py);
        PushButton b("HIH", 100, 100, 200, 50, arial());
        b.disabled = c.disabled;
        b.draw();
        // The face covers x .. x + width - 1 and y .. y + height - 1, outline included.
        for (const auto& [x, y] : {std::pair{100, 100}, {299, 100}, {100, 149}, {299, 149}}) {
            EXPECT_EQ(txGetPixel(x, y), c.face) << x << "," << y;
        }
        for (const auto& [x, y] : {std::pair{300, 125}, {200, 150}, {99, 125}, {200, 99}}) {
            EXPECT_EQ(txGetPixel(x, y), 0x000000u) << x << "," << y;
        }
        // The caption is black on every face.
        EXPECT_EQ(b.caption.color, 0x000000u);
        EXPECT_GT(countPixels(100, 100, 300, 150, 0x000000), 0);
    }
}

TEST_F(PushButtonTest, CaptionIsCentredWithDivisionTruncatingTowardZero) {
    const std::string wide = textOfWidth(arial(), 45);
    ASSERT_FALSE(wide.empty()) << "no text 45 pixels wide in Arial at 15";

    // Height 10 against a 15-pixel caption: (10 - 15) / 2 is -2, not -3.
    PushButton narrow(wide.c_str(), 100, 100, 40, 10, arial());
    narrow.draw();
    EXPECT_EQ(narrow.caption.x, 98);
    EXPECT_EQ(narrow.caption.y, 98);

    // A caption 60 wide in a button 200 wide: 70 pixels of face on either side.
    const std::string sixty = textOfWidth(arial(), 60);
    ASSERT_FALSE(sixty.empty()) << "no text 60 pixels wide in Arial at 15";
    PushButton roomy(sixty.c_str(), 100, 100, 200, 50, arial());
    roomy.draw();
    EXPECT_EQ(roomy.caption.x, 170);
    EXPECT_EQ(roomy.caption.y, 117);

    // The position is worked out anew at every draw.
    roomy.x = 300;
    roomy.y = 10;
    roomy.draw();
    EXPECT_EQ(roomy.caption.x, 370);
    EXPECT_EQ(roomy.caption.y, 27);
}

TEST_F(PushButtonTest, PressNeedsTheButtonDownOverIt) {
    const PushButton b = exampleButton();
    txtest::movePointer(200, 125);
    EXPECT_FALSE(b.isPressed());  // pointer over it, button up

    // Held down elsewhere, then moved on: pressed in the first frame inside, and every frame
    // it lasts.
    txtest::movePointer(50, 50);
    txtest::setLeftButton(true);
    EXPECT_FALSE(b.isPressed());
    txtest::movePointer(200, 125);
    EXPECT_TRUE(b.isPressed());
    EXPECT_TRUE(b.isPressed());
    txtest::setLeftButton(false);
    EXPECT_FALSE(b.isPressed());
}

TEST_F(PushButtonTest, TheMouseButtonIsQueriedBeforeThePointer) {
    const PushButton b = exampleButton();
    // A tap with the pointer away is used up by the query, so it does not count later over
    // the button.
    tapLeftButton();
    EXPECT_FALSE(b.isPressed());
    txtest::movePointer(200, 125);
    EXPECT_FALSE(b.isPressed());
    // A tap over the button counts once.
    tapLeftButton();
    EXPECT_TRUE(b.isPressed());
    EXPECT_FALSE(b.isPressed());
}

// A tap shorter than a frame counts where it was made: by the time the frame asks, the
// pointer may be on its way elsewhere (a touchpad tap, then a move).
TEST_F(PushButtonTest, ATapAlreadyLetGoCountsWhereItWasMade) {
    const PushButton b = exampleButton();
    txtest::movePointer(200, 125);
    tapLeftButton();
    txtest::movePointer(50, 50);
    EXPECT_TRUE(b.isPressed());
    EXPECT_FALSE(b.isPressed());  // once
    // And the other way: a tap made away from the button does not count once the pointer is
    // over it.
    tapLeftButton();
    txtest::movePointer(200, 125);
    EXPECT_FALSE(b.isPressed());
}

TEST_F(PushButtonTest, DisabledButtonIsNeverPressedAndLeavesTheTapLatched) {
    PushButton b = exampleButton();
    b.disabled = true;
    txtest::movePointer(200, 125);
    txtest::setLeftButton(true);
    EXPECT_FALSE(b.isPressed());
    txtest::setLeftButton(false);
    GetAsyncKeyState(VK_LBUTTON);

    tapLeftButton();
    EXPECT_FALSE(b.isPressed());
    EXPECT_NE(GetAsyncKeyState(VK_LBUTTON), 0);  // the tap was not consumed
}

// Asked in the middle of a frame, after its reads, as a wait for the peer asks about "Exit".
TEST_F(PushButtonTest, APressWaitingIsSeenWhereIsPressedWouldJudgeItAndNotTaken) {
    const PushButton b = exampleButton();
    keysFrameBegan();
    EXPECT_FALSE(b.isPressed());  // the frame's read
    EXPECT_FALSE(b.pressWaiting());
    // A tap over the button, the pointer gone on since: counts where it was made.
    txtest::movePointer(200, 125);
    tapLeftButton();
    txtest::movePointer(50, 50);
    EXPECT_TRUE(b.pressWaiting());
    EXPECT_TRUE(b.pressWaiting());
    EXPECT_FALSE(b.isPressed());  // held back for the next frame
    keysFrameEnded();
    keysFrameBegan();
    EXPECT_TRUE(b.isPressed());  // the looks took nothing from it
    EXPECT_FALSE(b.pressWaiting());
    // Held down: where the pointer is decides, as for isPressed.
    txtest::setLeftButton(true);
    EXPECT_FALSE(b.pressWaiting());
    txtest::movePointer(200, 125);
    EXPECT_TRUE(b.pressWaiting());
    txtest::setLeftButton(false);
    keysFrameEnded();
    GetAsyncKeyState(VK_LBUTTON);
    // A tap elsewhere is no press of it, and a disabled button never has one.
    txtest::movePointer(50, 50);
    tapLeftButton();
    txtest::movePointer(200, 125);
    EXPECT_FALSE(b.pressWaiting());
    GetAsyncKeyState(VK_LBUTTON);
    PushButton disabled = exampleButton();
    disabled.disabled = true;
    tapLeftButton();
    EXPECT_FALSE(disabled.pressWaiting());
}

TEST_F(PushButtonTest, HugeGeometryNeitherOverflowsNorWraps) {
    constexpr std::int32_t big = 2147483647;
    struct Case {
        std::int32_t x, y, width, height;
        bool inside;  // pointer at (100, 100)
    };
    const Case cases[] = {
        {100, 100, big, big, true},  // reaches past the canvas: its far edges do not wrap round
        {-100, -100, big, big, true},
        {big - 10, 0, 100, 50, false},
        {-big - 1, -big - 1, big, big, false},
    };
    txtest::movePointer(100, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        txSetFillColor(0x000000);
        txClear();
        PushButton b("OK", c.x, c.y, c.width, c.height, arial());
        EXPECT_EQ(b.containsPointer(), c.inside);
        b.draw();
        EXPECT_EQ(txGetPixel(100, 100), c.inside ? b.hoverColor : 0x000000u);
    }
}

TEST_F(PushButtonTest, CopyingAWidgetCopiesItsCaptionText) {
    const PushButton button = exampleButton();
    PushButton buttonCopy = button;
    std::strcpy(buttonCopy.caption.text, "Cancel");
    EXPECT_STREQ(button.caption.text, "OK");

    const RadioButton item("Windowed", arial());
    RadioButton itemCopy = item;
    std::strcpy(itemCopy.caption.text, "Fullscreen");
    EXPECT_STREQ(item.caption.text, "Windowed");
}

}  // namespace

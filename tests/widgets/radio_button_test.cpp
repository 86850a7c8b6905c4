/*
 * Draws single radio buttons on the canvas and reads back pixels, fields and hit tests, to pin
 * down where an item reacts to the pointer and what a draw changes in it. A test places the item
 * through x and y, sets the pointer and the mouse button, then draws; the draw both paints the
 * item and turns a press into its selected flag. The canvas, the font selected now and a tap not
 * yet asked about live outside the item and carry over from one draw to the next.
 */
#include <string>

#include "widget_fixture.h"
#include "widgets/radio_button.h"

namespace {

using RadioButtonTest = WidgetTest;

// The item's disc shows at (x + 1, y + 5), clear of the dot; the dot at the centre (x + 5, y + 5).
COLORREF discPixel(const RadioButton& item) { return txGetPixel(item.x + 1, item.y + 5); }
COLORREF centrePixel(const RadioButton& item) { return txGetPixel(item.x + 5, item.y + 5); }

TEST_F(RadioButtonTest, ConstructorFillsTheRecord) {
    const RadioButton item("Windowed", arial());
    EXPECT_EQ(item.x, 0);
    EXPECT_EQ(item.y, 0);
    EXPECT_EQ(item.color, 0xFFFFFFu);
    EXPECT_EQ(item.hoverColor, 0xFFFFFFu);
    EXPECT_EQ(item.dotColor, 0x000000u);
    EXPECT_EQ(item.disabledColor, 0xA0A0A0u);
    EXPECT_STREQ(item.caption.text, "Windowed");
    EXPECT_EQ(item.caption.x, 15);
    EXPECT_EQ(item.caption.y, 0);
    EXPECT_EQ(item.caption.color, 0x000000u);
    EXPECT_FALSE(item.caption.highlighted);
    EXPECT_FALSE(item.disabled);
    EXPECT_FALSE(item.selected);
}

// With the item at (210, 320) and a caption 60 wide, the band is x 210 to 270 and y 320 to 330,
// edges included. The width counts from the item's x, not from the caption's start at 225, so the
// caption's right end lies outside.
TEST_F(RadioButtonTest, HotBandIsTheDiscRowsAndTheCaptionTextWidth) {
    const std::string caption = textOfWidth(arial(), 60);
    ASSERT_FALSE(caption.empty()) << "no text 60 pixels wide in Arial at 15";
    RadioButton item(caption.c_str(), arial());
    item.x = 210;
    item.y = 320;
    struct Case {
        int px, py;
        bool hit;
    };
    const Case cases[] = {
        {210, 320, true},  {270, 330, true},  {240, 325, true},
        {270, 320, true},  {271, 325, false},  // over the right end of the caption
        {230, 331, false},                     // over the lower part of the caption
        {209, 325, false}, {240, 319, false},
    };
    selectAt15(arial());  // the band is measured in the font selected now
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.px << ", " << c.py << ")");
        txtest::movePointer(c.px, c.py);
        EXPECT_EQ(item.containsPointer(), c.hit);
    }
}

TEST_F(RadioButtonTest, BandAndPressUseTheFontSelectedBeforeTheItemDraws) {
    RadioButton item("Windowed", arial());
    item.x = 100;
    item.y = 100;
    const int captionWidth = widthIn(arial(), "Windowed");
    txSelectFont("DejaVu Sans Mono", 30, 0, 0, false, false, false);
    const int wideWidth = txGetTextExtent("Windowed").cx;
    // The margin of 10 makes sure that a pointer 5 pixels past the caption's own width is still
    // well inside the wide band.
    ASSERT_GT(wideWidth, captionWidth + 10);

    // Past the caption's own width but within its width in the wide font selected now.
    txtest::movePointer(100 + captionWidth + 5, 105);
    EXPECT_TRUE(item.containsPointer());
    txtest::setLeftButton(true);
    // The press is judged before the draw selects the caption's font. Selecting it first would
    // shrink the band and miss this press.
    item.draw();
    EXPECT_TRUE(item.selected);
    // The draw left the caption's font selected, so the same spot is now outside.
    EXPECT_FALSE(item.containsPointer());
}

TEST_F(RadioButtonTest, DiscDotAndPressByState) {
    struct Case {
        const char* name;
        bool disabled;
        bool selectedBefore;
        bool pointerOver;
        bool buttonDown;
        COLORREF disc;
        bool selectedAfter;
    };
    const Case cases[] = {
        {"idle", false, false, false, false, 0xFFFFFF, false},
        {"hover looks the same", false, false, true, false, 0xFFFFFF, false},
        {"pressed", false, false, true, true, 0xFFFFFF, true},
        {"held elsewhere", false, false, false, true, 0xFFFFFF, false},
        {"chosen stays chosen", false, true, false, false, 0xFFFFFF, true},
        {"disabled ignores a press", true, false, true, true, 0xA0A0A0, false},
        {"disabled and chosen keeps its dot", true, true, true, true, 0xA0A0A0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        txSetFillColor(0x000000);
        txClear();
        RadioButton item("Windowed", arial());
        item.x = 100;
        item.y = 100;
        item.disabled = c.disabled;
        item.selected = c.selectedBefore;
        txtest::movePointer(c.pointerOver ? 102 : 700, c.pointerOver ? 104 : 500);
        txtest::setLeftButton(c.buttonDown);
        item.draw();
        // Letting go and asking once uses up the press. A disabled item does not ask, so its press
        // would otherwise count in the next round.
        txtest::setLeftButton(false);
        GetAsyncKeyState(VK_LBUTTON);
        EXPECT_EQ(item.selected, c.selectedAfter);
        EXPECT_EQ(discPixel(item), c.disc);
        // The dot is black like the cleared canvas; the disc check above tells it from an item
        // that was not painted.
        EXPECT_EQ(centrePixel(item), c.selectedAfter ? 0x000000u : c.disc);
        EXPECT_EQ(item.caption.x, 115);
        EXPECT_EQ(item.caption.y, 100);
        // Disc within (x, y)-(x + 10, y + 10): its right column and bottom row stay clear.
        EXPECT_EQ(txGetPixel(110, 105), 0x000000u);
        EXPECT_EQ(txGetPixel(105, 110), 0x000000u);
    }
}

TEST_F(RadioButtonTest, DisabledItemLeavesTheTapLatched) {
    RadioButton item("Windowed", arial());
    item.x = 100;
    item.y = 100;
    item.disabled = true;
    txtest::movePointer(102, 104);
    tapLeftButton();
    item.draw();
    EXPECT_FALSE(item.selected);
    // Had the draw asked about the mouse button, the tap would be used up and this would return 0.
    EXPECT_NE(GetAsyncKeyState(VK_LBUTTON), 0);
}

}  // namespace

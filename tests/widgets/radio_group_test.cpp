/*
 * Draws radio groups and checks their layout, their frame and which item is chosen, partly from
 * the fields and partly from pixels. A draw gives the items their places, then each item in turn
 * paints itself and takes a press, and the group moves selectedIndex and the selected flags along.
 * Places and pixels therefore mean something only after a frame, and the order of the items
 * decides what a frame shows while the choice moves. The pointer and the mouse button are shared
 * by successive frames of a test.
 */
#include <string>

#include "widget_fixture.h"
#include "widgets/radio_group.h"

namespace {

class RadioGroupTest : public WidgetTest {
protected:
    // The group of the examples: (200, 300), 400 wide, "Windowed" and "Fullscreen".
    static RadioGroup twoItemGroup() {
        // Nothing is chosen in this group yet: selectedIndex is 0, but neither item has its
        // selected flag set, and the items have no places until the first draw.
        RadioGroup group(200, 300, 400, arial());
        group.add(RadioButton("Windowed", arial()));
        group.add(RadioButton("Fullscreen", arial()));
        return group;
    }

    // One frame: a black canvas, then the group.
    static void frame(RadioGroup& group) {
        txSetFillColor(0x000000);
        txClear();
        group.draw();
    }

    // Whether the dot shows at item i's place (placed by a draw), read off the canvas.
    static bool dotShows(const RadioGroup& group, std::size_t i) {
        // Call it only after a frame that painted the item: the dot and the cleared canvas are
        // both black, so the white or grey disc around it is what makes a missing dot visible.
        const RadioButton& item = group.items.at(i);
        return txGetPixel(item.x + 5, item.y + 5) == item.dotColor;
    }

    // Holds the left button at (x, y) for one frame.
    static void pressFrame(RadioGroup& group, int x, int y) {
        // The button stays down afterwards, so a plain frame() that follows still sees it held at
        // the same spot.
        txtest::movePointer(x, y);
        txtest::setLeftButton(true);
        frame(group);
    }
};

TEST_F(RadioGroupTest, ConstructorFillsTheRecord) {
    const RadioGroup group(200, 300, 400, arial());
    EXPECT_EQ(group.x, 200);
    EXPECT_EQ(group.y, 300);
    EXPECT_EQ(group.width, 400);
    EXPECT_EQ(group.frameColor, 0xFFFFFFu);
    EXPECT_STREQ(group.caption.text, "Mode:");
    EXPECT_EQ(group.caption.x, 0);
    EXPECT_EQ(group.caption.y, 0);
    EXPECT_EQ(group.caption.color, 0x000000u);
    EXPECT_EQ(group.selectedIndex, 0u);
    EXPECT_TRUE(group.items.empty());
}

TEST_F(RadioGroupTest, PlacesHeadingItemsAndFrameOnTheStandardCanvas) {
    RadioGroup group = twoItemGroup();
    frame(group);
    EXPECT_EQ(group.caption.x, 210);
    EXPECT_EQ(group.caption.y, 300);
    ASSERT_EQ(group.items.size(), 2u);
    // Items stand 17 apart, starting 20 below the group's top: 300 + 20 = 320, then 320 + 17 =
    // 337.
    const int itemY[] = {320, 337};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(group.items[i].x, 210);
        EXPECT_EQ(group.items[i].y, itemY[i]);
        EXPECT_EQ(group.items[i].caption.x, 225);
        EXPECT_EQ(group.items[i].caption.y, itemY[i]);
        EXPECT_EQ(txGetPixel(211, itemY[i] + 5), 0xFFFFFFu);  // its disc
    }

    selectAt15(arial());
    const SIZE space = txGetTextExtent(" ");
    ASSERT_EQ(space.cy, 15);
    ASSERT_GT(space.cx, 0);
    struct Probe {
        int x, y;
        bool frame;
    };
    const Probe probes[] = {
        {200, 300, true},
        {209, 300, true},                  // top, left of the heading
        {210 + space.cx - 1, 300, false},  // the one-space gap
        {210 + space.cx, 300, true},
        {599, 300, true},  // top, after the gap
        {200, 360, true},
        {599, 360, true},  // bottom, H = 2 * 15 + 30
        {200, 359, true},
        {600, 300, true},
        {600, 359, true},   // left and right
        {600, 360, false},  // every line leaves out its end
        {201, 301, false},
        {400, 359, false},
        {601, 330, false},
        {400, 361, false},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(txGetPixel(p.x, p.y) == 0xFFFFFF, p.frame) << p.x << "," << p.y;
    }
}

// The bottom line lies at y + 15 * items + 30, so 300 + 30 = 330 for an empty group and 300 + 45 +
// 30 = 375 for three items.
TEST_F(RadioGroupTest, FrameHeightGrowsWithTheItems) {
    struct Case {
        int items;
        int bottom;
    };
    for (const Case c : {Case{0, 330}, Case{1, 345}, Case{3, 375}}) {
        SCOPED_TRACE(c.items);
        RadioGroup group(200, 300, 400, arial());
        for (int i = 0; i < c.items; ++i) group.add(RadioButton("Item", arial()));
        frame(group);
        EXPECT_EQ(txGetPixel(400, c.bottom), 0xFFFFFFu);
        EXPECT_EQ(txGetPixel(400, c.bottom - 1), 0x000000u);
        EXPECT_EQ(txGetPixel(200, c.bottom - 1), 0xFFFFFFu);
        EXPECT_EQ(txGetPixel(200, c.bottom + 1), 0x000000u);
    }
}

TEST_F(RadioGroupTest, SelectChoosesOnlyIndicesInRange) {
    RadioGroup group = twoItemGroup();
    frame(group);
    EXPECT_FALSE(dotShows(group, 0));
    EXPECT_FALSE(dotShows(group, 1));
    EXPECT_EQ(group.selectedIndex, 0u);

    // selectedIndex is already 0 here although no item is chosen, so select must set the flag even
    // when the index does not change.
    group.select(0);
    frame(group);
    EXPECT_TRUE(dotShows(group, 0));
    EXPECT_FALSE(dotShows(group, 1));

    group.select(1);  // takes the choice from item 0
    frame(group);
    EXPECT_FALSE(dotShows(group, 0));
    EXPECT_TRUE(dotShows(group, 1));
    EXPECT_EQ(group.selectedIndex, 1u);

    // 2 is the first index past the end. A refused index must leave the old choice in place, not
    // clear it.
    for (const std::uint32_t outOfRange : {2u, 3u, 0xFFFFFFFFu}) {
        group.select(outOfRange);
        EXPECT_FALSE(group.items[0].selected);
        EXPECT_TRUE(group.items[1].selected);
        EXPECT_EQ(group.selectedIndex, 1u);
    }

    group.select(1);  // the chosen one again stays chosen
    EXPECT_TRUE(group.items[1].selected);

    RadioGroup empty(200, 300, 400, arial());
    empty.select(0);
    EXPECT_EQ(empty.selectedIndex, 0u);
    EXPECT_TRUE(empty.items.empty());
}

// selectedIndex is a public field: a value past the end must not lead out of the items.
TEST_F(RadioGroupTest, StaleSelectedIndexPastTheEndIsSurvived) {
    // Moving the choice clears the flag of the item at the old index, and 7 has no item behind it,
    // so that step has to check the range first.
    RadioGroup group = twoItemGroup();
    group.selectedIndex = 7;
    group.select(1);
    EXPECT_EQ(group.selectedIndex, 1u);
    EXPECT_TRUE(group.items[1].selected);

    // The same stale index, reached through a press during a draw; (212, 323) is in item 0's band.
    RadioGroup fresh = twoItemGroup();
    fresh.selectedIndex = 7;
    pressFrame(fresh, 212, 323);
    EXPECT_EQ(fresh.selectedIndex, 0u);
    EXPECT_TRUE(fresh.items[0].selected);
    EXPECT_FALSE(fresh.items[1].selected);
}

// Item 0 has already painted its dot when item 1 takes the press later in the same draw. The
// fields are right at once, but the old dot goes only with the next frame.
TEST_F(RadioGroupTest, ChoiceMovingDownShowsBothDotsForOneFrame) {
    RadioGroup group = twoItemGroup();
    group.select(0);
    pressFrame(group, 212, 340);  // on item 1's disc
    EXPECT_TRUE(dotShows(group, 0));
    EXPECT_TRUE(dotShows(group, 1));
    EXPECT_EQ(group.selectedIndex, 1u);
    EXPECT_FALSE(group.items[0].selected);

    frame(group);
    EXPECT_FALSE(dotShows(group, 0));
    EXPECT_TRUE(dotShows(group, 1));
}

// Item 0 takes the press first, and the flag of item 1 is cleared before item 1 paints. Clearing
// it after all items were drawn would show two dots here.
TEST_F(RadioGroupTest, ChoiceMovingUpShowsOneDot) {
    RadioGroup group = twoItemGroup();
    group.select(1);
    pressFrame(group, 212, 323);  // on item 0's disc
    EXPECT_TRUE(dotShows(group, 0));
    EXPECT_FALSE(dotShows(group, 1));
    EXPECT_EQ(group.selectedIndex, 0u);
    EXPECT_FALSE(group.items[1].selected);

    frame(group);
    EXPECT_TRUE(dotShows(group, 0));
    EXPECT_FALSE(dotShows(group, 1));
}

TEST_F(RadioGroupTest, RowsBetweenTheItemBandsBelongToNoItem) {
    struct Case {
        int py;
        int chosen;  // -1: the choice stays with item 1
    };
    const Case cases[] = {
        {320, 0},  {330, 0},  // item 0's band
        {331, -1}, {332, -1}, {333, -1}, {334, -1},
        {335, -1}, {336, -1}, {337, 1},  {347, 1},  // item 1's band
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.py);
        RadioGroup group = twoItemGroup();
        group.select(1);
        pressFrame(group, 212, c.py);
        // -1 stands for the choice made before the press, item 1. The other item is 1 - expected,
        // which works because the group has exactly two.
        const std::uint32_t expected = c.chosen < 0 ? 1u : std::uint32_t(c.chosen);
        EXPECT_EQ(group.selectedIndex, expected);
        EXPECT_TRUE(group.items[expected].selected);
        EXPECT_FALSE(group.items[1 - expected].selected);
    }
}

TEST_F(RadioGroupTest, DisabledItemIgnoresPressesAndKeepsItsDot) {
    RadioGroup group = twoItemGroup();
    group.items[1].disabled = true;
    pressFrame(group, 212, 340);
    EXPECT_FALSE(group.items[1].selected);
    EXPECT_EQ(txGetPixel(211, 342), 0xA0A0A0u);

    // Disabling stops presses only: select still chooses the item, and a further press on it
    // changes nothing.
    group.select(1);
    pressFrame(group, 212, 340);
    EXPECT_TRUE(dotShows(group, 1));
    EXPECT_EQ(group.selectedIndex, 1u);
}

// Changing an item after add does not reach the group; a change to a member has to go through
// group.items.
TEST_F(RadioGroupTest, GroupOwnsCopiesOfItsItems) {
    RadioGroup group(200, 300, 400, arial());
    RadioButton item("Windowed", arial());
    group.add(item);
    item.caption.text[0] = 'X';
    item.selected = true;
    EXPECT_STREQ(group.items[0].caption.text, "Windowed");
    EXPECT_FALSE(group.items[0].selected);
}

TEST_F(RadioGroupTest, SetItemCaptionsWhiteWhitensOnlyItemsPresent) {
    RadioGroup group = twoItemGroup();
    group.setItemCaptionsWhite();
    group.add(RadioButton("Later", arial()));
    EXPECT_EQ(group.items[0].caption.color, 0xFFFFFFu);
    EXPECT_EQ(group.items[1].caption.color, 0xFFFFFFu);
    EXPECT_EQ(group.items[2].caption.color, 0x000000u);
    EXPECT_EQ(group.caption.color, 0x000000u);  // the heading is the owner's to colour

    frame(group);  // white captions on the black canvas, the later one invisible
    // The areas start at x 225, right of the white discs, which would otherwise be counted as
    // caption pixels. The third starts at 337 + 17 = 354.
    EXPECT_GT(countPixels(225, 320, 300, 335, 0xFFFFFF), 0);
    EXPECT_GT(countPixels(225, 337, 300, 352, 0xFFFFFF), 0);
    EXPECT_EQ(countPixels(225, 354, 300, 369, 0xFFFFFF), 0);
}

}  // namespace

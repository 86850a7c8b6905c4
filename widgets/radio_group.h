// A framed vertical list of radio items under the heading "Mode:", keeping at most one chosen.
//
// A press chooses an item in any frame in which the left button is down over it; the group then
// takes the choice from the item that had it. Items are drawn top to bottom and the choice is
// carried over right after each item's draw, so a choice moving down the list shows both dots
// for one frame, while one moving up never does. Item 0 chosen, button held on item 1:
//
//   frame  item 0 drawn   item 1 drawn   afterwards                on screen
//   1      dot            pressed, dot   item 0 cleared, index 1   both dots
//   2      no dot         dot            index 1                   item 1's dot
//
// Item 1 chosen, button held on item 0:
//
//   frame  item 0 drawn   right after it            item 1 drawn   on screen
//   1      pressed, dot   item 1 cleared, index 0   no dot         item 0's dot
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win_types.h"
#include "widgets/font_description.h"
#include "widgets/radio_button.h"
#include "widgets/text_label.h"

struct RadioGroup {
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    COLORREF frameColor = 0xFFFFFF;
    TextLabel caption;  // "Mode:", black; the owner may recolour it
    // The chosen item's index. May name an item whose flag is clear: a fresh group has 0 and no
    // chosen item. After every draw at most one item is selected, and if one is, this is it.
    std::uint32_t selectedIndex = 0;
    std::vector<RadioButton> items;  // the group's own copies, top to bottom

    // `font` serves the heading only; items keep the fonts they were made with.
    RadioGroup(std::int32_t x, std::int32_t y, std::int32_t width, const FontSpec& font);

    // Appends a copy: changing `item` afterwards does not reach the group.
    void add(const RadioButton& item);

    // Makes the captions of the items present now white; items added later keep their colour.
    void setItemCaptionsWhite();

    // With index < items.size(): clears the item at selectedIndex, chooses the item at index and
    // stores index (choosing the chosen item keeps it chosen). Any other index, also on a group
    // without items, changes nothing.
    void select(std::uint32_t index);

    // In this order: the heading at (x + 10, y); the frame, with H = n * sh + 30 for n items and
    // a space " " measuring sw x sh in the heading's font, as lines in frameColor
    //   (x, y)-(x + 10, y), (x + 10 + sw, y)-(x + width, y), (x, y + H)-(x + width, y + H),
    //   (x, y)-(x, y + H), (x + width, y)-(x + width, y + H)
    // (each line leaves out its last point); then each item i placed at (x + 10, y + 20 + 17 i),
    // drawn, and a new choice carried over right after it. Rows 11 to 16 below an item's top
    // belong to no item. Afterwards the outline colour is frameColor, the fill colour is the
    // one found on entry, and the last caption's font stays selected.
    void draw();
};

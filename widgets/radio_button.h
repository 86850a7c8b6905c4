// A small round choice item with its caption to the right; placed and polled by its group.
#pragma once

#include <cstdint>

#include "platform/win_types.h"
#include "widgets/font_description.h"
#include "widgets/text_label.h"

struct RadioButton {
    static constexpr int discSize = 10;       // the disc's bounding box is 10 x 10
    static constexpr int captionOffset = 15;  // the caption starts this far right of the disc

    std::int32_t x = 0;  // left edge of the disc; the group rewrites it at every draw
    std::int32_t y = 0;  // top edge of the disc
    COLORREF color = 0xFFFFFF;
    COLORREF hoverColor = 0xFFFFFF;
    COLORREF dotColor = 0x000000;
    COLORREF disabledColor = 0xA0A0A0;
    TextLabel caption;  // black, at (15, 0) until the first draw
    bool disabled = false;
    bool selected = false;

    RadioButton(const char* text, const FontSpec& font);

    // Whether the pointer is in the hot band x .. x + w by y .. y + 10, all edges inclusive,
    // where w is the width of caption.text in the font selected on the canvas right now (not
    // necessarily the caption's own): the band starts at the disc and is as wide as the caption
    // text alone, and is 11 rows high.
    bool containsPointer() const;

    // In this order: when not disabled, and GetAsyncKeyState(VK_LBUTTON) is non-zero, and the
    // pointer is in the band (stopping at the first that fails; a disabled item never queries
    // the mouse button), sets `selected` (never clears it). Draws the disc, outline and fill in
    // disabledColor if disabled, else hoverColor in the band, else color, over the box
    // (x, y)-(x + 10, y + 10); when selected, the dot in dotColor over (x + 2, y + 2)-(x + 8,
    // y + 8); then the caption at (x + 15, y). Afterwards the outline and fill colours are those
    // found on entry; the caption's font stays selected.
    void draw();
};

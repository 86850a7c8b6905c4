/*
 * Draws one choice item and takes a press on it in the same call, so the mouse can select an item
 * only while it is being drawn. The item knows nothing of its neighbours; clearing them is left to
 * its owner.
 */
#include "widgets/radio_button.h"

#include "kit/tx.h"
#include "platform/win_keys.h"
#include "widgets/pixel_math.h"

RadioButton::RadioButton(const char* text, const FontSpec& font)
    : caption(text, captionOffset, 0, font) {}

bool RadioButton::containsPointer() const {
    const std::int64_t px = txMouseX();
    const std::int64_t py = txMouseY();
    const std::int64_t w = txGetTextExtent(caption.text).cx;
    return x <= px && px <= x + w && y <= py && py <= std::int64_t(y) + discSize;
}

void RadioButton::draw() {
    const COLORREF previousOutline = txGetColor();
    const COLORREF previousFill = txGetFillColor();

    // Polled before painting, so a new choice shows its dot in this same frame.
    if (!disabled && GetAsyncKeyState(VK_LBUTTON) != 0 && containsPointer()) selected = true;

    COLORREF disc = containsPointer() ? hoverColor : color;
    if (disabled) disc = disabledColor;
    txSetColor(disc);
    txSetFillColor(disc);
    txEllipse(x, y, double(x) + discSize, double(y) + discSize);

    // Painted over the disc, inset 2 pixels on each side (10 - 8 = 2); a disabled item keeps its
    // dot.
    if (selected) {
        txSetColor(dotColor);
        txSetFillColor(dotColor);
        txEllipse(double(x) + 2, double(y) + 2, double(x) + 8, double(y) + 8);
    }

    caption.x = saturateToInt32(std::int64_t(x) + captionOffset);
    caption.y = y;
    caption.draw();

    txSetColor(previousOutline);
    txSetFillColor(previousFill);
}

/*
 * Paints a button and judges presses on it directly from the mouse state, keeping nothing about a
 * press between calls. Both press queries share one hit test and differ only in whether reading
 * the left button uses up its latched tap. Drawing recomputes the caption's position, so a moved
 * or resized button needs no other update.
 */
#include "widgets/push_button.h"

#include "kit/tx.h"
#include "platform/win_keys.h"
#include "widgets/pixel_math.h"

PushButton::PushButton(const char* text, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, const FontSpec& font)
    : x(x), y(y), width(width), height(height), caption(text, 0, 0, font) {}

void PushButton::draw() { draw(containsPointer()); }

void PushButton::draw(bool underPointer) {
    const COLORREF previousOutline = txGetColor();
    const COLORREF previousFill = txGetFillColor();

    COLORREF face = underPointer ? hoverColor : fillColor;
    if (disabled) face = disabledColor;
    txSetColor(face);
    txSetFillColor(face);
    // Adding in double keeps x + width from overflowing 32 bits.
    txRectangle(x, y, double(x) + width, double(y) + height);

    const FontSpec& font = caption.font;
    // Must come before the measuring below, which uses the selected font.
    txSelectFont(font.faceName, TextLabel::textHeight, 0, font.weight, font.italic, font.underline,
                 font.strikeOut);
    const SIZE extent = txGetTextExtent(caption.text);
    // Built-in division truncates toward zero, as the centring wants.
    caption.x = saturateToInt32(std::int64_t(x) + (std::int64_t(width) - extent.cx) / 2);
    // With y 100, height 40 and a 15-pixel text, (40 - 15) / 2 gives 12, so the caption starts at
    // 112.
    caption.y = saturateToInt32(std::int64_t(y) + (std::int64_t(height) - extent.cy) / 2);
    caption.draw();

    txSetColor(previousOutline);
    txSetFillColor(previousFill);
}

bool PushButton::contains(std::int64_t px, std::int64_t py) const {
    // A zero width still matches the single column px == x; a negative one matches nothing.
    return x <= px && px <= std::int64_t(x) + width && y <= py && py <= std::int64_t(y) + height;
}

bool PushButton::containsPointer() const { return contains(txMouseX(), txMouseY()); }

bool PushButton::isPressed() const {
    if (disabled) return false;
    const SHORT button = GetAsyncKeyState(VK_LBUTTON);
    if (button == 0) return false;
    // A click already let go (a tap shorter than a frame) counts where it was made: the
    // pointer may have moved on before this frame asks.
    if ((button & 0x8000) == 0) {
        const POINT press = txMouseLeftPress();
        return contains(press.x, press.y);
    }
    return containsPointer();
}

bool PushButton::pressWaiting() const {
    if (disabled) return false;
    const SHORT button = keysPeekState(VK_LBUTTON);
    if (button == 0) return false;
    if ((button & 0x8000) == 0) {
        const POINT press = txMouseLeftPress();
        return contains(press.x, press.y);
    }
    // Still held, so the pointer's present position decides.
    return containsPointer();
}

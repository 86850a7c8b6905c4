// The clickable control: a filled rectangle with a centred caption, polled once per frame.
// There is no click event and no release test: the button counts as pressed in every frame in
// which the left mouse button is down (or was tapped since the previous query of it) while the
// pointer is over it, including when the pointer arrives with the button already held.
#pragma once

#include <cstdint>

#include "platform/win_types.h"
#include "widgets/font_description.h"
#include "widgets/text_label.h"

struct PushButton {
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
    COLORREF fillColor = 0xC7C7C7;
    TextLabel caption;  // placed anew by every draw; keeps its own colour in every state
    COLORREF hoverColor = 0x00A0A0;
    COLORREF disabledColor = 0x646464;
    bool disabled = false;

    // The caption is a black label of `text` in `font`, at (0, 0) until the first draw.
    PushButton(const char* text, std::int32_t x, std::int32_t y, std::int32_t width,
               std::int32_t height, const FontSpec& font);

    // Draws the face (outline and fill both in the face colour) over x .. x + width - 1 and
    // y .. y + height - 1: disabledColor when disabled, else hoverColor under the pointer, else
    // fillColor. Then centres the caption, measured in its font at height 15, with divisions
    // truncating toward zero (a caption 5 pixels wider than the button starts at x - 2), and
    // draws it. Afterwards the outline and fill colours are those found on entry; the caption's
    // font stays selected.
    void draw();
    // The same with the face chosen as if the pointer were over the button (underPointer) or not,
    // for a screen that decides it once from its own snapshot of the pointer.
    void draw(bool underPointer);

    // Whether the pointer lies within x .. x + width and y .. y + height, all edges inclusive:
    // one column and one row more than the drawn face.
    bool containsPointer() const;
    // The same for the point (px, py).
    bool contains(std::int64_t px, std::int64_t py) const;

    // True when not disabled, and GetAsyncKeyState(VK_LBUTTON) is non-zero, and the pointer is
    // over the button, tested in that order and stopping at the first that fails: a disabled
    // button never queries (so never consumes) the mouse button's latched press. A press that
    // is already let go (only its latch is left) is judged where it was made
    // (txMouseLeftPress), since the pointer may have moved on before the frame asks.
    bool isPressed() const;
    // The same judgement of the left button as it stands, taking no press from the frame's
    // reads (keysPeekState): for a wait in the middle of a frame, after its reads, where a
    // click counts for the controls only in the next frame. False when disabled.
    bool pressWaiting() const;
};

// A piece of text at a position, in a colour and a font, drawn 15 pixels high.
#pragma once

#include <cstdint>

#include "platform/win_types.h"
#include "widgets/font_description.h"

// A plain value holding no pointers: copying a label (or a widget holding one) copies its text.
// Owners write x, y, color and highlighted directly between draws.
struct TextLabel {
    static constexpr int textHeight = 15;

    std::int32_t x;
    std::int32_t y;
    COLORREF color = 0x000000;
    COLORREF highlightColor = 0x969696;
    FontSpec font;
    bool highlighted = false;
    char text[900] = {};  // zero-terminated, at most 899 bytes

    // A text longer than 899 bytes is cut to 899; null gives the empty text.
    TextLabel(const char* text, std::int32_t x, std::int32_t y, const FontSpec& font);

    // Draws the text with its top-left corner at (x, y) in highlightColor when highlighted,
    // otherwise in color, in `font` at height 15, on a transparent background.
    // Afterwards: the outline colour is what it was before, the fill colour was never touched,
    // and the label's font stays selected (the previous font is not brought back).
    void draw() const;
};

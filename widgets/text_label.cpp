/*
 * Keeps a bounded copy of a text and draws it, borrowing the outline colour, which txTextOut uses
 * for text.
 */
#include "widgets/text_label.h"

#include "kit/tx.h"

TextLabel::TextLabel(const char* text, std::int32_t x, std::int32_t y, const FontSpec& font)
    : x(x), y(y), font(font) {
    // The parameter hides the member, hence this->.
    copyBoundedText(this->text, text);
}

void TextLabel::draw() const {
    const COLORREF previousOutline = txGetColor();
    txSetColor(highlighted ? highlightColor : color);
    txSelectFont(font.faceName, textHeight, 0, font.weight, font.italic, font.underline,
                 font.strikeOut);
    txTextOut(x, y, text);
    txSetColor(previousOutline);
}

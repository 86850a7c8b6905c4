/*
 * Works out the message box's geometry, tracks the focused, hovered and pressed button, and paints
 * the result into an image; windows and events are left to the caller. The layout comes first: it
 * wraps the text and fixes the box's size and button rectangles, which the state uses for hit
 * tests and the drawing for placement. Hover and press are indices into the layout's buttons, -1
 * for none. Layout and drawing need the same text font, because wrapping and widths are measured
 * with it.
 */
#include "kit/boxes/fallback_box_face.h"

#include <algorithm>

#include "kit/boxes/win_messagebox.h"
#include "kit/raster/raster.h"
#include "kit/text/text_draw.h"

namespace {

constexpr int kMargin = 20;
constexpr int kIconSize = 32;
constexpr int kIconGap = 14;
constexpr int kBandHeight = 48;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;
constexpr int kButtonGap = 10;
constexpr int kMinimumWidth = 240;

constexpr COLORREF kTextArea = RGB(255, 255, 255);
constexpr COLORREF kBand = RGB(240, 240, 240);
constexpr COLORREF kText = RGB(0, 0, 0);
constexpr COLORREF kButtonFace = RGB(225, 225, 225);
constexpr COLORREF kButtonBorder = RGB(173, 173, 173);
constexpr COLORREF kHoverFace = RGB(229, 241, 251);
constexpr COLORREF kPressedFace = RGB(204, 228, 247);
constexpr COLORREF kFocusBorder = RGB(0, 120, 215);
constexpr COLORREF kErrorIcon = RGB(232, 17, 35);
constexpr COLORREF kQuestionIcon = RGB(0, 120, 215);

// Splits one paragraph into lines no wider than `maxWidth`: at spaces where it can, between
// characters inside a word that is wider on its own.
void wrapParagraph(KitFont& font, const std::string& paragraph, int maxWidth,
                   std::vector<std::string>& lines) {
    std::string line;
    std::size_t at = 0;
    // With <= an empty paragraph still passes through once, so a blank line in the text stays a
    // blank line.
    while (at <= paragraph.size()) {
        std::size_t end = paragraph.find(' ', at);
        if (end == std::string::npos) end = paragraph.size();
        std::string word = paragraph.substr(at, end - at);
        at = end + 1;
        const std::string joined = line.empty() ? word : line + " " + word;
        if (font.textWidth(joined.c_str()) <= maxWidth) {
            line = joined;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        line.clear();
        // The word alone: cut it where it stops fitting.
        while (font.textWidth(word.c_str()) > maxWidth && word.size() > 1) {
            // Starting at 1 makes each pass take something off the word, so the loop ends even
            // when one character is wider than maxWidth.
            std::size_t fits = 1;
            while (fits < word.size() &&
                   font.textWidth(word.substr(0, fits + 1).c_str()) <= maxWidth) {
                ++fits;
            }
            lines.push_back(word.substr(0, fits));
            word.erase(0, fits);
        }
        line = word;
    }
    lines.push_back(line);
}

void drawButton(TxImage& image, KitFont& font, const FallbackBoxButton& button, bool focused,
                bool hovered, bool pressed) {
    // Pressed wins over hovered: a button held down keeps its pressed face while the pointer is
    // dragged off it.
    const COLORREF face = pressed ? kPressedFace : hovered ? kHoverFace : kButtonFace;
    const COLORREF border = focused ? kFocusBorder : kButtonBorder;
    const int x1 = button.x + button.width;
    const int y1 = button.y + button.height;
    raster::rectangle(image, button.x, button.y, x1, y1, border, face);
    // A second frame one pixel further in makes the focused button's border thicker.
    if (focused)
        raster::rectangle(image, button.x + 1, button.y + 1, x1 - 1, y1 - 1, border, CLR_INVALID);
    const int textWidth = font.textWidth(button.caption.c_str());
    kitDrawText(image, font, button.x + (button.width - textWidth) / 2,
                button.y + (button.height - font.cellHeight()) / 2, button.caption.c_str(), kText);
}

}  // namespace

FallbackBoxLayout layOutFallbackBox(KitFont& font, const char* text, UINT type) {
    FallbackBoxLayout layout;
    if ((type & MB_ICONERROR) != 0) {
        layout.icon = FallbackBoxLayout::Icon::Error;
    } else if ((type & MB_ICONQUESTION) != 0) {
        layout.icon = FallbackBoxLayout::Icon::Question;
    }
    const bool icon = layout.icon != FallbackBoxLayout::Icon::None;

    // A null text becomes one empty line, so layout.lines is never empty.
    const std::string all = text == nullptr ? "" : text;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = all.find('\n', at);
        wrapParagraph(font, all.substr(at, end == std::string::npos ? end : end - at),
                      kFallbackBoxTextWidth, layout.lines);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    int textWidth = 0;
    for (const std::string& line : layout.lines)
        textWidth = std::max(textWidth, int(font.textWidth(line.c_str())));
    layout.lineHeight = font.cellHeight();
    const int textHeight = layout.lineHeight * int(layout.lines.size());

    layout.iconX = kMargin;
    layout.iconY = kMargin;
    layout.textX = kMargin + (icon ? kIconSize + kIconGap : 0);
    // Short texts sit level with the middle of the icon.
    layout.textY = kMargin + (icon ? std::max(0, (kIconSize - textHeight) / 2) : 0);
    const int contentBottom = std::max(layout.textY + textHeight, icon ? kMargin + kIconSize : 0);
    layout.bandTop = contentBottom + kMargin;
    layout.height = layout.bandTop + kBandHeight;

    // The mask keeps the icon flags out of the comparison. A button set other than Yes/No gets a
    // lone OK, which Escape then answers too.
    if ((type & 0x0F) == MB_YESNO) {
        layout.buttons = {{IDYES, "Yes", 0, 0, kButtonWidth, kButtonHeight},
                          {IDNO, "No", 0, 0, kButtonWidth, kButtonHeight}};
        layout.escapeAnswer = IDNO;
    } else {
        layout.buttons = {{IDOK, "OK", 0, 0, kButtonWidth, kButtonHeight}};
        layout.escapeAnswer = IDOK;
    }
    // The gap after the last button is taken off: Yes and No need 2 * 98 - 10 = 186. With a short
    // text the width is max(240, 186 + 20 + 20) = 240, so the buttons start at 44 and 142 and end
    // 10 before the right edge.
    const int buttonsWidth = int(layout.buttons.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
    layout.width = std::max({kMinimumWidth, layout.textX + textWidth + kMargin,
                             buttonsWidth + 2 * kButtonGap + kMargin});
    // Right-aligned in the band, as a desktop's boxes have them.
    int x = layout.width - kMargin / 2 - buttonsWidth;
    for (FallbackBoxButton& button : layout.buttons) {
        button.x = x;
        button.y = layout.bandTop + (kBandHeight - kButtonHeight) / 2;
        x += kButtonWidth + kButtonGap;
    }
    return layout;
}

int FallbackBoxState::buttonAt(int x, int y) const {
    for (std::size_t i = 0; i < layout_->buttons.size(); ++i)
        if (layout_->buttons[i].contains(x, y)) return int(i);
    return -1;
}

// Return and Escape give an answer; Next and Previous only move the focus, wrapping round. The
// layout makes one or two buttons, so count is not 0.
std::optional<int> FallbackBoxState::key(Key key) {
    const int count = int(layout_->buttons.size());
    switch (key) {
        case Key::Return: return layout_->buttons[std::size_t(focus_)].answer;
        case Key::Escape: return layout_->escapeAnswer;
        case Key::Next: focus_ = (focus_ + 1) % count; return std::nullopt;
        // Adding count first keeps the sum from going negative: from button 0 of 2, (0 + 2 - 1) %
        // 2 = 1.
        case Key::Previous: focus_ = (focus_ + count - 1) % count; return std::nullopt;
    }
    return std::nullopt;
}

void FallbackBoxState::pointerMoved(int x, int y) { hover_ = buttonAt(x, y); }

// A press beside the buttons sets pressed_ to -1 and leaves the focus where it was.
void FallbackBoxState::buttonDown(int x, int y) {
    pressed_ = buttonAt(x, y);
    if (pressed_ >= 0) focus_ = pressed_;
}

// Answers only when press and release hit the same button, so dragging off before letting go
// cancels. Without the >= 0 test, a press and release both beside the buttons would match as -1 ==
// -1.
std::optional<int> FallbackBoxState::buttonUp(int x, int y) {
    const int wentDownOn = pressed_;
    pressed_ = -1;
    hover_ = buttonAt(x, y);
    if (wentDownOn >= 0 && wentDownOn == hover_)
        return layout_->buttons[std::size_t(wentDownOn)].answer;
    return std::nullopt;
}

// Repaints the whole face, so nothing of an earlier hover or focus stays behind. Backgrounds must
// go down before the mark, text and captions that lie on them.
void drawFallbackBox(TxImage& image, KitFont& font, KitFont& iconFont,
                     const FallbackBoxLayout& layout, const FallbackBoxState& state) {
    raster::fill(image, kTextArea);
    raster::rectangle(image, 0, layout.bandTop, layout.width, layout.height, CLR_INVALID, kBand);

    if (layout.icon != FallbackBoxLayout::Icon::None) {
        const bool error = layout.icon == FallbackBoxLayout::Icon::Error;
        const COLORREF disc = error ? kErrorIcon : kQuestionIcon;
        raster::ellipse(image, layout.iconX, layout.iconY, layout.iconX + kIconSize,
                        layout.iconY + kIconSize, disc, disc);
        const char* mark = error ? "X" : "?";
        const int markWidth = iconFont.textWidth(mark);
        kitDrawText(image, iconFont, layout.iconX + (kIconSize - markWidth) / 2,
                    layout.iconY + (kIconSize - iconFont.cellHeight()) / 2, mark,
                    RGB(255, 255, 255));
    }
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        kitDrawText(image, font, layout.textX, layout.textY + int(i) * layout.lineHeight,
                    layout.lines[i].c_str(), kText);
    }
    for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
        drawButton(image, font, layout.buttons[i], state.focus() == int(i), state.hover() == int(i),
                   state.pressed() == int(i));
    }
}

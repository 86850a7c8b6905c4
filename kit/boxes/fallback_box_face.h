// The face of the kit's own message box, for displays where SDL cannot show one: its layout,
// its picture in the kit's drawing, and how keys and the mouse answer it. Pure: no window, no
// SDL; kit/boxes/fallback_box.cpp puts it in a window.
//
//   +--------------------------------------------+
//   |  (icon)  text, wrapped to at most           |   white
//   |          kFallbackBoxTextWidth pixels        |
//   |--------------------------------------------|
//   |                           [  Yes  ] [  No  ]|   grey band with the buttons
//   +--------------------------------------------+
//
// Return presses the focused button (the first: OK, or Yes), Tab and the arrow keys move the
// focus, Escape and the window's close button answer No (or OK). A mouse press counts when it
// is let go over the button it went down on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/raster/image.h"
#include "kit/text/font_cache.h"
#include "platform/win_types.h"

inline constexpr int kFallbackBoxTextWidth = 460;

struct FallbackBoxButton {
    int answer;  // IDOK, IDYES or IDNO
    std::string caption;
    int x, y, width, height;  // right and bottom edges left out
    bool contains(int px, int py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

struct FallbackBoxLayout {
    int width = 0;
    int height = 0;
    enum class Icon { None, Error, Question } icon = Icon::None;
    int iconX = 0, iconY = 0;
    std::vector<std::string> lines;  // the text, wrapped; each drawn at textX
    int textX = 0, textY = 0, lineHeight = 0;
    int bandTop = 0;                         // the grey button band runs from here to the bottom
    std::vector<FallbackBoxButton> buttons;  // left to right; the first is the default
    int escapeAnswer = 0;                    // what Escape and closing the window give
};

// Lays out `text` (lines split at '\n', words wrapped; a word wider than the text area is cut
// between characters) in `font`, with the buttons of `type` (MB_OK or MB_YESNO, with an
// optional icon flag). The caller holds the kit's lock (fonts are shared).
FallbackBoxLayout layOutFallbackBox(KitFont& font, const char* text, UINT type);

// Where the user is with the box: which button has the focus, which one the pointer is over,
// which one a mouse press went down on. Each input that answers the box returns the answer.
class FallbackBoxState {
public:
    explicit FallbackBoxState(const FallbackBoxLayout& layout) : layout_(&layout) {}

    enum class Key { Return, Escape, Next, Previous };
    std::optional<int> key(Key key);
    // Box coordinates.
    void pointerMoved(int x, int y);
    void buttonDown(int x, int y);
    std::optional<int> buttonUp(int x, int y);
    // The window's close button.
    int closed() const { return layout_->escapeAnswer; }

    int focus() const { return focus_; }
    int hover() const { return hover_; }      // -1: none
    int pressed() const { return pressed_; }  // -1: none

private:
    int buttonAt(int x, int y) const;

    const FallbackBoxLayout* layout_;
    int focus_ = 0;
    int hover_ = -1;
    int pressed_ = -1;
};

// Draws the box as `state` has it onto `image` (of layout.width x layout.height). The caller
// holds the kit's lock.
void drawFallbackBox(TxImage& image, KitFont& font, KitFont& iconFont,
                     const FallbackBoxLayout& layout, const FallbackBoxState& state);

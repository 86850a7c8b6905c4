// The shared canvas frame drawn whole by plain steps (drawCanvasFrame), the reference the frame
// drawn within its damage is checked against, and what both take: the rule that joins a
// stroke's dots, and the buttons.
#include "app/canvas_frame.h"

#include "app/canvas_frame_steps.h"
#include "app/shared_picture.h"
#include "widgets/font_description.h"

using namespace canvasframe;

bool canvasStrokeJoins(const StrokeState& previous, const StrokeState& current) {
    const bool onCanvas =
        previous.x >= 0 && previous.y >= 0 && previous.x < width() && previous.y < height();
    return previous.down && current.down && previous.color == current.color &&
           previous.radius == current.radius && onCanvas;
}

namespace {

PushButton barButton(const char* text, const TxBox& place) {
    return PushButton(text, int(place.x0), int(place.y0), int(place.x1 - place.x0),
                      int(place.y1 - place.y0), FontSpec("Arial", 0, false, false, false));
}

}  // namespace

CanvasButtons::CanvasButtons() : CanvasButtons(CanvasLayout::ofCanvas()) {}

CanvasButtons::CanvasButtons(const CanvasLayout& layout)
    : exit(barButton("Exit", layout.exitButton)), plus(barButton("+", layout.plusButton)),
      minus(barButton("-", layout.minusButton)) {}

namespace {

// The own pane shown, the own stroke onto the canvas, and the left area back into the pane.
void drawOwnSide(const CanvasScene& scene, HDC ownPane, const CanvasLayout& layout) {
    showOwnPane(ownPane, layout);
    if (scene.ownNow.down) {
        setColours(scene.ownNow.color);
        drawStroke(scene.ownBefore, scene.ownNow, 0.0);
    }
    storePane(ownPane, layout.ownStored);
}

// The friend's drawing so far, each part of its strokes at half + x (one column left of where its
// own pane has it), and the right area back into the friend pane.
void drawFriendSide(const CanvasScene& scene, HDC friendPane, const CanvasLayout& layout) {
    showPane(friendPane, layout.friendShown);
    forEachFriendStroke(scene, [&](const StrokeState& previous, const StrokeState& current) {
        if (!current.down) return;
        setColours(current.color);
        drawStroke(previous, current, double(layout.half));
    });
    storePane(friendPane, layout.friendShown);
}

// The pointer images, only after both panes are stored, so they never enter a pane. The
// friend's stroke and pointer may reach over the separator into the own side: the own pane is
// shown again over them.
void drawPointers(const CanvasScene& scene, HDC ownPane, const CanvasLayout& layout) {
    drawPointerImages(scene, layout);
    showOwnPane(ownPane, layout);
}

void drawBottomBar(const CanvasScene& scene, CanvasButtons& buttons, const CanvasLayout& layout) {
    setColours(black);
    fillBox(layout.bar);
    drawPaletteNoticeAndButtons(scene, buttons, layout);
}

}  // namespace

void drawCanvasFrame(const CanvasScene& scene, HDC ownPane, HDC friendPane,
                     CanvasButtons& buttons) {
    const CanvasLayout layout = CanvasLayout::ofCanvas();
    // A fresh frame on a black canvas, the own drawing first, so the own stroke lands on it.
    setColours(black);
    txClear();
    drawOwnSide(scene, ownPane, layout);
    drawFriendSide(scene, friendPane, layout);
    drawPointers(scene, ownPane, layout);
    drawBrushRing(scene);
    // Separators and headings over the panes; the bar with its buttons last.
    drawSeparatorsAndHeadings();
    drawBottomBar(scene, buttons, layout);
}

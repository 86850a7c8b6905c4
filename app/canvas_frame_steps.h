// The pieces that both ways of drawing a shared canvas frame use (app/canvas_frame.h): the
// stroke, the brush ring, the pointer images, the panes' showing and storing, the bar's
// palette, notice and buttons, and where a stroke can put pixels. Private to the frame's files
// and the saved picture's.
#pragma once

#include "app/canvas_frame.h"
#include "app/canvas_layout.h"
#include "app/screen_colours.h"

namespace canvasframe {

// Outline and fill both in `colour`.
inline void setColours(COLORREF colour) {
    txSetColor(colour);
    txSetFillColor(colour);
}

// The box filled in the current colours.
inline void fillBox(const TxBox& box) { txRectangle(box.x0, box.y0, box.x1, box.y1); }

// The frame's part of a stroke, in the current fill colour, `offsetX` to the right of where
// the states place it. A radius that is not a number of pixels stamps nothing.
void drawStroke(const StrokeState& previous, const StrokeState& current, double offsetX);

// Each part of the friend's strokes in the frame, in order: visit(previous, current) for every
// pair from friendBefore through friendEarlier to friendNow.
template <class Visit>
void forEachFriendStroke(const CanvasScene& scene, Visit visit) {
    const StrokeState* previous = &scene.friendBefore;
    for (int i = 0; i < scene.friendEarlierCount; ++i) {
        visit(*previous, scene.friendEarlier[i]);
        previous = &scene.friendEarlier[i];
    }
    visit(*previous, scene.friendNow);
}

// The brush ring: the outline of the dot a stroke would stamp at the pointer, in the ring's
// colour, unfilled.
void drawBrushRing(const CanvasScene& scene);

// The pointer image at a position the peer chose: drawPointerCursor takes ints, and any
// position this far off the canvas draws nothing anyway.
int pointerImagePlace(double v);
// The friend's pointer image's top-left corner, on the friend's side.
POINT friendPointerPlace(const CanvasScene& scene, const CanvasLayout& layout);
// The friend's pointer image, then in full-screen the own one.
void drawPointerImages(const CanvasScene& scene, const CanvasLayout& layout);

// A pane shown on the canvas at `shown` (the pane's top-left pixel at its top-left corner), or
// the canvas stored back into it; `box` (canvas pixels) limits the copy.
void showPane(HDC pane, const TxBox& shown);
void showPaneWithin(HDC pane, const TxBox& box, const TxBox& shown);
void storePane(HDC pane, const TxBox& shown);
void storePaneWithin(HDC pane, const TxBox& box, const TxBox& shown);
// The own pane's shown part (layout.ownShown).
void showOwnPane(HDC ownPane, const CanvasLayout& layout);
void showOwnPaneWithin(HDC ownPane, const TxBox& box, const CanvasLayout& layout);

// The bar's palette, the notice (when one is on show) and the buttons, over the bar's black.
void drawPaletteNoticeAndButtons(const CanvasScene& scene, CanvasButtons& buttons,
                                 const CanvasLayout& layout);

// Where a side's stroke pixels outlast the frame's later steps: the own stroke on its side up
// to the separator (over the friend pane's place the friend pane is shown, below the separator
// row the bar is drawn), the friend's above the separator row but on the own pane's shown part
// (which is shown again over it).
struct StrokeAreas {
    static constexpr int capacity = 2;
    TxBox boxes[capacity];
    int count;
};
StrokeAreas ownStrokeAreas(const CanvasLayout& layout);
StrokeAreas friendStrokeAreas(const CanvasLayout& layout);

// Where the frame's part of a stroke (drawStroke with the same values) can put pixels, from the
// band as the kit holds it (txStrokeBandShape): a stroke placed beyond the kit's hold on centres
// and radius lands where the held values put it, not off the canvas.
struct StrokeReach {
    bool draws = false;  // false: not a pixel anywhere (button up, radius 0 or not finite)
    // Holds every pixel the stroke can change, right and bottom edges out (whole pixels, which
    // may lie far off the canvas). Empty when nothing is drawn.
    TxBox box{0, 0, 0, 0};
    // True only when every pixel of `area` (whole pixels, right and bottom out) is surely
    // inside the stroke; false when unsure (it leaves a margin of two pixels).
    bool covers(const TxBox& area) const;

    // The band as the kit holds it (when it draws).
    TxStrokeBandShape band{};
};
StrokeReach strokeReach(const StrokeState& previous, const StrokeState& current, double offsetX);

// Box helpers on whole-pixel boxes (right and bottom edges out).
TxBox intersection(const TxBox& a, const TxBox& b);
inline bool isEmpty(const TxBox& b) { return !(b.x0 < b.x1 && b.y0 < b.y1); }
inline double areaOf(const TxBox& b) { return isEmpty(b) ? 0.0 : (b.x1 - b.x0) * (b.y1 - b.y0); }
inline bool inside(const TxBox& inner, const TxBox& outer) {
    return isEmpty(inner) || (inner.x0 >= outer.x0 && inner.y0 >= outer.y0 &&
                              inner.x1 <= outer.x1 && inner.y1 <= outer.y1);
}

}  // namespace canvasframe

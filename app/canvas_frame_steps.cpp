/*
 * Holds the drawing steps and box arithmetic shared by the frame drawn whole, the frame drawn
 * within its damage, and the damage calculation. The drawing functions paint the canvas through
 * txDC() or copy between it and a pane, while strokeReach and covers predict, without drawing,
 * what drawStroke will touch. Prediction and drawing have to make the same choices, or pixels
 * would change outside the damage boxes.
 */
#include "app/canvas_frame_steps.h"

#include <algorithm>
#include <cmath>

#include "app/palette_brush.h"
#include "app/pointer_cursor.h"

namespace canvasframe {

// Paints in the colours already set, so callers call setColours first. An unjoined stroke starts
// at its own end, which makes the band a single dot.
void drawStroke(const StrokeState& previous, const StrokeState& current, double offsetX) {
    if (!current.down || !std::isfinite(current.radius)) return;
    const StrokeState& from = canvasStrokeJoins(previous, current) ? previous : current;
    txStrokeBand(offsetX + from.x, from.y, offsetX + current.x, current.y, current.radius);
}

void drawBrushRing(const CanvasScene& scene) {
    txSetColor(scene.ringColor);
    txSetFillColor(CLR_INVALID);
    // The two roundings keep a fractional ring 2r wide: radius 2.5 at x 100 spans 97 to 102.
    const double below = std::ceil(scene.ringRadius);
    const double above = std::floor(scene.ringRadius);
    txEllipse(scene.pointerX - below, scene.pointerY - below, scene.pointerX + above,
              scene.pointerY + above);
}

// Converting a double beyond int's range is undefined, so far values are held at 1048576 either
// way first.
int pointerImagePlace(double v) {
    constexpr double farOff = 1 << 20;
    return int(v < -farOff ? -farOff : v > farOff ? farOff : v);
}

// The offset is added before truncating: with half 400, x -0.5 gives 399, where truncating x first
// would give 400.
POINT friendPointerPlace(const CanvasScene& scene, const CanvasLayout& layout) {
    return POINT{pointerImagePlace(double(layout.half) + scene.friendPointerX),
                 pointerImagePlace(scene.friendPointerY)};
}

void drawPointerImages(const CanvasScene& scene, const CanvasLayout& layout) {
    const POINT friendPointer = friendPointerPlace(scene, layout);
    drawPointerCursor(friendPointer.x, friendPointer.y);
    if (scene.ownPointerImage) drawPointerCursor(scene.pointerX, scene.pointerY);
}

void showPane(HDC pane, const TxBox& shown) { showPaneWithin(pane, shown, shown); }

// The top-left of `shown` is pane pixel (0, 0): with shown.x0 401, a part starting at canvas
// column 450 reads pane column 49.
void showPaneWithin(HDC pane, const TxBox& box, const TxBox& shown) {
    const TxBox part = intersection(box, shown);
    if (isEmpty(part)) return;
    txBitBlt(txDC(), part.x0, part.y0, part.x1 - part.x0, part.y1 - part.y0, pane,
             part.x0 - shown.x0, part.y0 - shown.y0);
}

void storePane(HDC pane, const TxBox& shown) { storePaneWithin(pane, shown, shown); }

void storePaneWithin(HDC pane, const TxBox& box, const TxBox& shown) {
    const TxBox part = intersection(box, shown);
    if (isEmpty(part)) return;
    txBitBlt(pane, part.x0 - shown.x0, part.y0 - shown.y0, part.x1 - part.x0, part.y1 - part.y0,
             txDC(), part.x0, part.y0);
}

void showOwnPane(HDC ownPane, const CanvasLayout& layout) { showPane(ownPane, layout.ownShown); }

void showOwnPaneWithin(HDC ownPane, const TxBox& box, const CanvasLayout& layout) {
    showPaneWithin(ownPane, box, layout.ownShown);
}

void drawPaletteNoticeAndButtons(const CanvasScene& scene, CanvasButtons& buttons,
                                 const CanvasLayout& layout) {
    drawPaletteStrip();
    if (scene.notice != nullptr) {
        txSelectFont(canvasNoticeFace, canvasNoticeHeight, 0, 0, false, false, false);
        txSetColor(textColor);
        txTextOut(layout.noticeLeft, layout.noticeLineY[0], scene.notice->first.c_str());
        txTextOut(layout.noticeLeft, layout.noticeLineY[1], scene.notice->second.c_str());
    }
    // Drawn last, the buttons cover any notice text that runs under them.
    for (int i = 0; i < 3; ++i) buttons[i].draw(scene.hover[i]);
}

// Further right the friend pane is shown over the own stroke, and lower down the bar covers it.
StrokeAreas ownStrokeAreas(const CanvasLayout& layout) {
    return {{TxBox{0, 0, layout.separatorColumn.x1, layout.aboveBar.y1}}, 1};
}

// The own pane, shown again, hides the friend's stroke except on that pane's last row, hence the
// second box.
StrokeAreas friendStrokeAreas(const CanvasLayout& layout) {
    return {{TxBox{layout.besideSeparator.x0, 0, layout.canvas.x1, layout.aboveBar.y1},
             layout.ownLastRow},
            2};
}

// Boxes that don't meet give an inverted result ([0, 10) and [20, 30) give x0 20, x1 10), so
// callers test isEmpty before using it.
TxBox intersection(const TxBox& a, const TxBox& b) {
    return TxBox{std::fmax(a.x0, b.x0), std::fmax(a.y0, b.y0), std::fmin(a.x1, b.x1),
                 std::fmin(a.y1, b.y1)};
}

namespace {

// Distance from (px, py) to the segment from (ax, ay) to (ax + dx, ay + dy).
double distanceToSegment(double px, double py, double ax, double ay, double dx, double dy) {
    const double lengthSquared = dx * dx + dy * dy;
    // Stays 0 for a dot, whose zero length would otherwise be a divisor.
    double t = 0;
    if (lengthSquared > 0)
        t = std::clamp(((px - ax) * dx + (py - ay) * dy) / lengthSquared, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

}  // namespace

StrokeReach strokeReach(const StrokeState& previous, const StrokeState& current, double offsetX) {
    StrokeReach reach;
    if (!current.down || !std::isfinite(current.radius) || current.color == CLR_INVALID)
        return reach;
    // The same start as drawStroke picks; change both together.
    const StrokeState& from = canvasStrokeJoins(previous, current) ? previous : current;
    if (!txStrokeBandShape(offsetX + from.x, from.y, offsetX + current.x, current.y, current.radius,
                           reach.band))
        return reach;
    reach.draws = true;
    // The box around both end dots' boxes, with a pixel to spare.
    const TxStrokeBandShape& b = reach.band;
    // dx and dy can be negative: centreX 50, dx -20, below and above 3 give 26 to 54.
    reach.box = TxBox{double(std::min(b.centreX, b.centreX + b.dx) - b.below - 1),
                      double(std::min(b.centreY, b.centreY + b.dy) - b.below - 1),
                      double(std::max(b.centreX, b.centreX + b.dx) + b.above + 1),
                      double(std::max(b.centreY, b.centreY + b.dy) + b.above + 1)};
    return reach;
}

bool StrokeReach::covers(const TxBox& area) const {
    if (!draws || isEmpty(area)) return false;
    // A pixel is in the stroke when its centre lies closer than (below + above) / 2 to the
    // segment between the dots' centres, each at (below - above) / 2 up and left of its whole
    // centre. The stroke is convex, so it holds the area when it holds the area's four corner
    // pixels' centres, each tested here with two pixels to spare.
    const double below = double(band.below), above = double(band.above);
    const double shift = (above - below) / 2;
    const double radius = (below + above) / 2 - 2;
    // Too small a stroke counts as covering nothing; callers then just show the pane or keep the
    // damage box.
    if (radius <= 0) return false;
    const double xs[2] = {area.x0 + 0.5, area.x1 - 0.5};
    const double ys[2] = {area.y0 + 0.5, area.y1 - 0.5};
    // Negated so that a NaN distance also counts as not covered.
    for (double x : xs)
        for (double y : ys)
            if (!(distanceToSegment(x, y, double(band.centreX) + shift,
                                    double(band.centreY) + shift, double(band.dx),
                                    double(band.dy)) < radius))
                return false;
    return true;
}

}  // namespace canvasframe

// The shared canvas frame drawn inside its damage with each pixel written about once. Where
// drawCanvasFrame's steps leave each pixel (W x H canvas, half = W / 2):
//
//   area                                  | ends as
//   --------------------------------------+---------------------------------------------------
//   own pane shown: [0, half-1) x [0, H-101) | the own pane with the own stroke (shown, stroked,
//                                         |   stored, shown again over all that came after)
//   own pane's last row [0, half-1) x H-101, | black, own stroke, friend stroke, pointer images
//   column half-1 over [0, H-100)          |   (stored into the own pane up to the friend's)
//   column half, row H-100                 | the separator lines
//   friend pane shown [half+1, W) x [0, H-100) | the friend pane with the friend stroke, pointers
//   bar [0, W) x [H-99, H)                 | the bar, the palette over x < 400, the buttons
//   (then the ring, the headings and the notice over whatever is there)
//
// So the canvas is cleared only in the last row and column, each stroke is drawn only where its
// pixels last (or, when that wastes little, everywhere, and what lands on the own pane's shown
// part is covered again), a pane is stored back only where its stroke reached (and the own
// pane's last row, which holds only this frame's stroke), a pane is not shown where its stroke
// covers it whole, the own pane is shown again only over what fell on it, and the bar is
// filled only between the palette and the buttons.
#include <algorithm>

#include "app/app_state.h"
#include "app/canvas_frame.h"
#include "app/canvas_frame_steps.h"
#include "app/palette_brush.h"
#include "app/pointer_cursor.h"
#include "app/shared_picture.h"

namespace {

using namespace canvasframe;

// drawPaletteStrip's eight swatches of 50 pixels cover the bar from x = 0 to 399.
constexpr int paletteRight = 400;
// Rows from the top that hold the headings' text with room to spare.
constexpr double headingRows = 80;
// A stroke drawn everywhere beside its clipped twin: the pixels drawn in vain (or covered again)
// that cost about what the two clip changes would (each a pass over the damage's boxes).
constexpr double spareStrokeArea = 16384;

// The region the frame is drawn in (the damage boxes, or the whole canvas), and narrower clips
// within it for the strokes.
class FrameRegion {
public:
    FrameRegion(const TxBox* damage, int count)
        : damage_(damage), count_(damage == nullptr ? 0 : std::max(count, 0)),
          whole_(damage == nullptr) {}

    bool empty() const {
        for (int i = 0; i < count_; ++i)
            if (!isEmpty(damage_[i])) return false;
        return !whole_;
    }
    bool meets(const TxBox& box) const {
        if (isEmpty(box)) return false;
        if (whole_) return true;
        for (int i = 0; i < count_; ++i)
            if (!isEmpty(intersection(damage_[i], box))) return true;
        return false;
    }
    void clip() const {
        if (whole_) {
            txUnclipCanvas();
        } else {
            txClipCanvas(damage_, count_);
        }
    }
    // The region cut to the union of `parts`; clip() widens it again.
    void narrowTo(const TxBox* parts, int partCount) {
        if (whole_) {
            txClipCanvas(parts, partCount);
            return;
        }
        int kept = 0;
        for (int i = 0; i < count_; ++i) {
            for (int j = 0; j < partCount; ++j) {
                const TxBox both = intersection(damage_[i], parts[j]);
                if (!isEmpty(both) && kept < maxNarrowed) narrowed_[kept++] = both;
            }
        }
        txClipCanvas(narrowed_, kept);
    }

    static constexpr int maxParts = 2;

private:
    static constexpr int maxNarrowed = canvasDamageCapacity * maxParts;
    const TxBox* damage_;
    int count_;
    bool whole_;
    TxBox narrowed_[maxNarrowed];
};

double areaOnCanvas(const TxBox& box) {
    return areaOf(intersection(box, TxBox{0, 0, double(width()), double(height())}));
}

// The stroke, everywhere or (`narrow`) only inside the `lasting` boxes.
void drawStrokeWithin(FrameRegion& region, bool narrow, const TxBox* lasting, int lastingCount,
                      const StrokeState& previous, const StrokeState& current, double offsetX) {
    if (!narrow) {
        drawStroke(previous, current, offsetX);
        return;
    }
    region.narrowTo(lasting, lastingCount);
    drawStroke(previous, current, offsetX);
    region.clip();
}

// Copies the canvas's `box` (cut to `shown`, the pane's place on the canvas, whose left edge is
// pane column 0) into the pane.
void storeIntoPane(HDC pane, const TxBox& box, const TxBox& shown) {
    const TxBox part = intersection(box, shown);
    if (isEmpty(part)) return;
    txBitBlt(pane, part.x0 - shown.x0, part.y0, part.x1 - part.x0, part.y1 - part.y0, txDC(),
             part.x0, part.y0);
}

// The colours and font a frame leaves, for a frame that draws nothing.
void leaveStateAsAFrameDoes(const CanvasScene& scene, const CanvasButtons& buttons) {
    const COLORREF last = appState.palette[7];
    txSetColor(scene.notice != nullptr ? textColor : last);
    txSetFillColor(last);
    const FontSpec& font = buttons.minus.caption.font;
    txSelectFont(font.faceName, TextLabel::textHeight, 0, font.weight, font.italic,
                 font.underline, font.strikeOut);
}

}  // namespace

void drawCanvasFrameInside(const CanvasScene& scene, HDC ownPane, HDC friendPane,
                           CanvasButtons& buttons, const TxBox* damage, int damageCount) {
    if (damage != nullptr && damageCount > canvasDamageCapacity) {
        // More boxes than the narrowed clips hold: the plain steps, clipped.
        txClipCanvas(damage, damageCount);
        drawCanvasFrame(scene, ownPane, friendPane, buttons);
        txUnclipCanvas();
        return;
    }
    FrameRegion region(damage, damageCount);
    if (region.empty()) {
        // Nothing on the canvas may change, and the panes take only canvas pixels inside it.
        leaveStateAsAFrameDoes(scene, buttons);
        return;
    }
    region.clip();

    const int w = width();
    const int h = height();
    const int half = w / 2;
    const double fw = w, fh = h, fhalf = half;
    const TxBox ownShown{0, 0, fhalf - 1, fh - 101};
    const TxBox ownStored{0, 0, fhalf - 1, fh - 100};
    const TxBox ownLastRow{0, fh - 101, fhalf - 1, fh - 100};
    const TxBox friendShown{fhalf + 1, 0, fw, fh - 100};
    const TxBox aboveBar{0, 0, fw, fh - 100};
    // Where a stroke's pixels last: the own one on its side up to the separator, the friend's
    // everywhere above the separator row but on the own pane's shown part.
    const TxBox ownLasting[1] = {TxBox{0, 0, fhalf + 1, fh - 100}};
    const TxBox friendLasting[FrameRegion::maxParts] = {TxBox{fhalf - 1, 0, fw, fh - 100},
                                                        ownLastRow};

    // Black only where no pane is shown before the strokes: the column left of the separator
    // and the own pane's last row (the separator lines cover their own column and row).
    txSetColor(black);
    txSetFillColor(black);
    txRectangle(fhalf - 1, 0, fhalf, fh - 100);
    txRectangle(ownLastRow.x0, ownLastRow.y0, ownLastRow.x1, ownLastRow.y1);

    // The own side: the pane (unless the stroke covers all it shows), the stroke, and back into
    // the pane its last row and what the stroke reached.
    const StrokeReach own =
        scene.ownNow.down ? strokeReach(scene.ownBefore, scene.ownNow, 0.0) : StrokeReach{};
    const bool ownStrokeHere = own.draws && region.meets(own.box);
    if (!own.covers(ownShown)) showOwnPane(ownPane);
    if (ownStrokeHere) {
        txSetColor(scene.ownNow.color);
        txSetFillColor(scene.ownNow.color);
        // Drawn over the friend pane's place or the bar, it is covered there later.
        const double waste = areaOnCanvas(own.box) - areaOf(intersection(own.box, ownLasting[0]));
        drawStrokeWithin(region, waste > spareStrokeArea, ownLasting, 1, scene.ownBefore,
                         scene.ownNow, 0.0);
    }
    storeIntoPane(ownPane, ownLastRow, ownStored);
    if (ownStrokeHere) storeIntoPane(ownPane, intersection(own.box, ownShown), ownStored);

    // The friend's side alike, at W / 2 + x. What it draws on the own pane's shown part is
    // covered again below.
    const StrokeReach friendStroke =
        scene.friendNow.down ? strokeReach(scene.friendBefore, scene.friendNow, fhalf)
                             : StrokeReach{};
    TxBox showOwnAgain{0, 0, 0, 0};
    if (!friendStroke.covers(friendShown))
        txBitBlt(txDC(), half + 1, 0, half, h - 100, friendPane, 0, 0);
    if (friendStroke.draws && region.meets(friendStroke.box)) {
        txSetColor(scene.friendNow.color);
        txSetFillColor(scene.friendNow.color);
        const TxBox overOwn = intersection(friendStroke.box, ownShown);
        const double waste = areaOnCanvas(friendStroke.box) -
                             areaOf(intersection(friendStroke.box, aboveBar)) + areaOf(overOwn);
        const bool clipped = waste > spareStrokeArea;
        drawStrokeWithin(region, clipped, friendLasting, FrameRegion::maxParts,
                         scene.friendBefore, scene.friendNow, fhalf);
        if (!clipped) showOwnAgain = overOwn;
        storeIntoPane(friendPane, friendStroke.box, friendShown);
    }

    // Pointer images after both panes are stored, so they never enter one; the own pane is
    // shown again over what of them, and of the friend's stroke, fell on its shown part.
    const int friendPointerX = pointerImagePlace(fhalf + scene.friendPointerX);
    const int friendPointerY = pointerImagePlace(scene.friendPointerY);
    drawPointerCursor(friendPointerX, friendPointerY);
    if (scene.ownPointerImage) drawPointerCursor(scene.pointerX, scene.pointerY);
    if (!isEmpty(showOwnAgain)) showOwnPaneWithin(ownPane, showOwnAgain);
    if (pointerCursorImage != nullptr) {
        auto imageBox = [](int x, int y) {
            return TxBox{double(x), double(y), double(x) + pointerImageSide,
                         double(y) + pointerImageSide};
        };
        showOwnPaneWithin(ownPane, imageBox(friendPointerX, friendPointerY));
        if (scene.ownPointerImage) showOwnPaneWithin(ownPane, imageBox(scene.pointerX, scene.pointerY));
    }

    drawBrushRing(scene);

    // The separators and headings (eight kit calls) only where the region meets them: the
    // separator lines' column and row, and the headings' rows at the top (their text at
    // y = 10 in a 22-pixel font, well inside headingRows). What they leave of colour and font
    // the bar's steps (or leaveStateAsAFrameDoes) set anew.
    const TxBox separatorColumn{fhalf, 0, fhalf + 1, fh - 99};
    const TxBox separatorRow{0, fh - 100, fw, fh - 99};
    const TxBox headings{0, 0, fw, headingRows};
    if (region.meets(separatorColumn) || region.meets(separatorRow) || region.meets(headings))
        drawSeparatorsAndHeadings();
    // The bar's steps (some thirty kit calls) put pixels only on its rows and the buttons'
    // faces: a region beside those skips them all, and the colours and font are left as the
    // steps would have left them.
    bool barMet = region.meets(TxBox{0, fh - 99, fw, fh});
    for (int i = 0; i < 3 && !barMet; ++i) {
        const PushButton& b = buttons[i];
        barMet = region.meets(TxBox{double(b.x) - 1, double(b.y) - 1, double(b.x) + b.width + 2,
                                    double(b.y) + b.height + 2});
    }
    if (barMet) {
        // The bar only between the palette and the buttons, which cover the rest of it.
        txSetColor(black);
        txSetFillColor(black);
        const int barRight = std::min({buttons.exit.x, buttons.plus.x, buttons.minus.x});
        if (barRight > paletteRight) txRectangle(paletteRight, h - 99, barRight, h);
        drawPaletteStrip();
        if (scene.notice != nullptr) drawNotice(*scene.notice);
        for (int i = 0; i < 3; ++i) buttons[i].draw(scene.hover[i]);
    } else {
        leaveStateAsAFrameDoes(scene, buttons);
    }
    txUnclipCanvas();
}

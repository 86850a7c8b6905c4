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

private:
    static constexpr int maxNarrowed = canvasDamageCapacity * StrokeAreas::capacity;
    const TxBox* damage_;
    int count_;
    bool whole_;
    TxBox narrowed_[maxNarrowed];
};

// The stroke, everywhere or (`narrow`) only inside the `lasting` boxes.
void drawStrokeWithin(FrameRegion& region, bool narrow, const StrokeAreas& lasting,
                      const StrokeState& previous, const StrokeState& current, double offsetX) {
    if (!narrow) {
        drawStroke(previous, current, offsetX);
        return;
    }
    region.narrowTo(lasting.boxes, lasting.count);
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

    const CanvasLayout layout = CanvasLayout::ofCanvas();
    const TxBox& ownShown = layout.ownShown;
    const TxBox& ownLastRow = layout.ownLastRow;
    const TxBox& friendShown = layout.friendShown;
    const StrokeAreas ownLasting = ownStrokeAreas(layout);
    const StrokeAreas friendLasting = friendStrokeAreas(layout);
    auto areaOnCanvas = [&](const TxBox& box) { return areaOf(intersection(box, layout.canvas)); };

    // Black only where no pane is shown before the strokes: the column beside the separator
    // and the own pane's last row (the separator lines cover their own column and row).
    setColours(black);
    const TxBox& beside = layout.besideSeparator;
    txRectangle(beside.x0, beside.y0, beside.x1, beside.y1);
    txRectangle(ownLastRow.x0, ownLastRow.y0, ownLastRow.x1, ownLastRow.y1);

    // The own side: the pane (unless the stroke covers all it shows), the stroke, and back into
    // the pane its last row and what the stroke reached.
    const StrokeReach own =
        scene.ownNow.down ? strokeReach(scene.ownBefore, scene.ownNow, 0.0) : StrokeReach{};
    const bool ownStrokeHere = own.draws && region.meets(own.box);
    if (!own.covers(ownShown)) showOwnPane(ownPane, layout);
    if (ownStrokeHere) {
        setColours(scene.ownNow.color);
        // Drawn over the friend pane's place or the bar, it is covered there later.
        const double waste =
            areaOnCanvas(own.box) - areaOf(intersection(own.box, ownLasting.boxes[0]));
        drawStrokeWithin(region, waste > spareStrokeArea, ownLasting, scene.ownBefore,
                         scene.ownNow, 0.0);
    }
    storeIntoPane(ownPane, ownLastRow, layout.ownStored);
    if (ownStrokeHere) storeIntoPane(ownPane, intersection(own.box, ownShown), layout.ownStored);

    // The friend's side alike, at half + x. What it draws on the own pane's shown part is
    // covered again below.
    const double half = layout.half;
    const StrokeReach friendStroke =
        scene.friendNow.down ? strokeReach(scene.friendBefore, scene.friendNow, half)
                             : StrokeReach{};
    TxBox showOwnAgain{0, 0, 0, 0};
    if (!friendStroke.covers(friendShown))
        txBitBlt(txDC(), friendShown.x0, friendShown.y0, friendShown.x1 - friendShown.x0,
                 friendShown.y1 - friendShown.y0, friendPane, 0, 0);
    if (friendStroke.draws && region.meets(friendStroke.box)) {
        setColours(scene.friendNow.color);
        const TxBox overOwn = intersection(friendStroke.box, ownShown);
        const double waste = areaOnCanvas(friendStroke.box) -
                             areaOf(intersection(friendStroke.box, layout.aboveBar)) +
                             areaOf(overOwn);
        const bool clipped = waste > spareStrokeArea;
        drawStrokeWithin(region, clipped, friendLasting, scene.friendBefore, scene.friendNow,
                         half);
        if (!clipped) showOwnAgain = overOwn;
        storeIntoPane(friendPane, friendStroke.box, friendShown);
    }

    // Pointer images after both panes are stored, so they never enter one; the own pane is
    // shown again over what of them, and of the friend's stroke, fell on its shown part.
    const POINT friendPointer = friendPointerPlace(scene, layout);
    drawPointerCursor(friendPointer.x, friendPointer.y);
    if (scene.ownPointerImage) drawPointerCursor(scene.pointerX, scene.pointerY);
    if (!isEmpty(showOwnAgain)) showOwnPaneWithin(ownPane, showOwnAgain, layout);
    if (pointerCursorImage != nullptr) {
        auto imageBox = [](int x, int y) {
            return TxBox{double(x), double(y), double(x) + pointerImageSide,
                         double(y) + pointerImageSide};
        };
        showOwnPaneWithin(ownPane, imageBox(friendPointer.x, friendPointer.y), layout);
        if (scene.ownPointerImage)
            showOwnPaneWithin(ownPane, imageBox(scene.pointerX, scene.pointerY), layout);
    }

    drawBrushRing(scene);

    // The separators and headings (eight kit calls) only where the region meets them: the
    // separator lines' column and row, and the headings' rows at the top (their text at
    // headingTop in a 22-pixel font, well inside headingRows). What they leave of colour and
    // font the bar's steps (or leaveStateAsAFrameDoes) set anew.
    if (region.meets(layout.separatorColumn) || region.meets(layout.separatorRow) ||
        region.meets(layout.headings))
        drawSeparatorsAndHeadings();
    // The bar's steps (some thirty kit calls) put pixels only on its rows and the buttons'
    // faces: a region beside those skips them all, and the colours and font are left as the
    // steps would have left them.
    bool barMet = region.meets(layout.bar);
    for (int i = 0; i < 3 && !barMet; ++i) {
        const PushButton& b = buttons[i];
        barMet = region.meets(TxBox{double(b.x) - 1, double(b.y) - 1, double(b.x) + b.width + 2,
                                    double(b.y) + b.height + 2});
    }
    if (barMet) {
        // The bar only between the palette and the buttons, which cover the rest of it.
        setColours(black);
        const int barRight = std::min({buttons.exit.x, buttons.plus.x, buttons.minus.x});
        if (barRight > layout.paletteRight)
            txRectangle(layout.paletteRight, layout.bar.y0, barRight, layout.bar.y1);
        drawPaletteStrip();
        if (scene.notice != nullptr) drawNotice(*scene.notice, layout);
        for (int i = 0; i < 3; ++i) buttons[i].draw(scene.hover[i]);
    } else {
        leaveStateAsAFrameDoes(scene, buttons);
    }
    txUnclipCanvas();
}

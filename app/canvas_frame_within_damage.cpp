// The shared canvas frame drawn only within its damage, with each pixel written about once.
// Where drawCanvasFrame's steps leave each pixel (places as in app/canvas_layout.h), and the
// step that draws each area here, named as the plain frame's step for it (app/canvas_frame.cpp):
//
//   area                           | ends as                                  | step
//   -------------------------------+------------------------------------------+-----------------
//   own pane shown                 | the own pane with the own stroke (shown, | drawOwnSide
//                                  |   stroked, stored, shown again over all  |
//                                  |   that came after)                       |
//   own pane's last row, the       | black, own stroke, friend stroke, the    | drawOwnSide
//   column beside the separator    |   pointer images (the last row stored    |
//                                  |   into the own pane before the friend's) |
//   friend pane shown              | the friend pane with the friend stroke   | drawFriendSide
//   (over both sides)              | the pointer images, the own pane shown   | drawPointers
//                                  |   again over what fell on its shown part |
//   separator column and row,      | the separator lines, the headings        | drawSeparators-
//   the headings' rows             |                                          |   AndHeadings
//   bar                            | the bar, the palette over x < 400, the   | drawBottomBar
//                                  |   notice, the buttons                    |
//   (the brush ring, drawBrushRing, comes between the pointers and the separators, over
//   whatever is there)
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
#include "app/pointer_cursor.h"
#include "app/shared_picture.h"

namespace {

using namespace canvasframe;

// A stroke drawn everywhere beside its clipped twin: the pixels drawn in vain (or covered again)
// that cost about what the two clip changes would (each a pass over the damage's boxes).
constexpr double spareStrokeArea = 16384;

// The region the frame is drawn in (the damage boxes, or the whole canvas), and narrower clips
// within it for the strokes.
class DamageRegion {
public:
    DamageRegion(const TxBox* damage, int count)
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
void drawStrokeWithin(DamageRegion& region, bool narrow, const StrokeAreas& lasting,
                      const StrokeState& previous, const StrokeState& current, double offsetX) {
    if (!narrow) {
        drawStroke(previous, current, offsetX);
        return;
    }
    region.narrowTo(lasting.boxes, lasting.count);
    drawStroke(previous, current, offsetX);
    region.clip();
}

double areaOnCanvas(const TxBox& box, const CanvasLayout& layout) {
    return areaOf(intersection(box, layout.canvas));
}

// Black only where no pane is shown before the strokes: the column beside the separator and
// the own pane's last row (the separator lines cover their own column and row). Then the pane
// (unless the stroke covers all it shows), the stroke, and back into the pane its last row and
// what the stroke reached.
void drawOwnSideWithin(DamageRegion& region, const CanvasScene& scene, HDC ownPane,
                       const CanvasLayout& layout) {
    setColours(black);
    fillBox(layout.besideSeparator);
    fillBox(layout.ownLastRow);

    const StrokeReach own =
        scene.ownNow.down ? strokeReach(scene.ownBefore, scene.ownNow, 0.0) : StrokeReach{};
    const bool strokeHere = own.draws && region.meets(own.box);
    if (!own.covers(layout.ownShown)) showOwnPane(ownPane, layout);
    if (strokeHere) {
        setColours(scene.ownNow.color);
        // Drawn over the friend pane's place or the bar, it is covered there later.
        const StrokeAreas lasting = ownStrokeAreas(layout);
        const double waste =
            areaOnCanvas(own.box, layout) - areaOf(intersection(own.box, lasting.boxes[0]));
        drawStrokeWithin(region, waste > spareStrokeArea, lasting, scene.ownBefore, scene.ownNow,
                         0.0);
    }
    storePaneWithin(ownPane, layout.ownLastRow, layout.ownStored);
    if (strokeHere)
        storePaneWithin(ownPane, intersection(own.box, layout.ownShown), layout.ownStored);
}

// The friend's side alike, at half + x, each part of its strokes in order. Returns the part of
// the own pane's shown part that its strokes drew on, which is to be covered again.
TxBox drawFriendSideWithin(DamageRegion& region, const CanvasScene& scene, HDC friendPane,
                           const CanvasLayout& layout) {
    const double offsetX = layout.half;
    // A part that covers the pane's shown part whole hides all before it, the pane too.
    bool paneHidden = false;
    forEachFriendStroke(scene, [&](const StrokeState& previous, const StrokeState& current) {
        if (current.down && strokeReach(previous, current, offsetX).covers(layout.friendShown))
            paneHidden = true;
    });
    if (!paneHidden) showPane(friendPane, layout.friendShown);
    bool anyOverOwn = false;
    TxBox overOwnAll{0, 0, 0, 0};
    forEachFriendStroke(scene, [&](const StrokeState& previous, const StrokeState& current) {
        const StrokeReach stroke =
            current.down ? strokeReach(previous, current, offsetX) : StrokeReach{};
        if (!stroke.draws || !region.meets(stroke.box)) return;
        setColours(current.color);
        const TxBox overOwn = intersection(stroke.box, layout.ownShown);
        const double waste = areaOnCanvas(stroke.box, layout) -
                             areaOf(intersection(stroke.box, layout.aboveBar)) + areaOf(overOwn);
        const bool clipped = waste > spareStrokeArea;
        drawStrokeWithin(region, clipped, friendStrokeAreas(layout), previous, current, offsetX);
        storePaneWithin(friendPane, stroke.box, layout.friendShown);
        if (clipped || isEmpty(overOwn)) return;
        overOwnAll =
            anyOverOwn
                ? TxBox{std::min(overOwnAll.x0, overOwn.x0), std::min(overOwnAll.y0, overOwn.y0),
                        std::max(overOwnAll.x1, overOwn.x1), std::max(overOwnAll.y1, overOwn.y1)}
                : overOwn;
        anyOverOwn = true;
    });
    return overOwnAll;
}

// The pointer images, and the own pane shown again over what of them, and of the friend's
// stroke (`friendOverOwn`), fell on its shown part.
void drawPointersWithin(const CanvasScene& scene, HDC ownPane, const TxBox& friendOverOwn,
                        const CanvasLayout& layout) {
    drawPointerImages(scene, layout);
    if (!isEmpty(friendOverOwn)) showOwnPaneWithin(ownPane, friendOverOwn, layout);
    if (pointerCursorImage == nullptr) return;
    auto imageBox = [](int x, int y) {
        return TxBox{double(x), double(y), double(x) + pointerImageSide,
                     double(y) + pointerImageSide};
    };
    const POINT friendPointer = friendPointerPlace(scene, layout);
    showOwnPaneWithin(ownPane, imageBox(friendPointer.x, friendPointer.y), layout);
    if (scene.ownPointerImage)
        showOwnPaneWithin(ownPane, imageBox(scene.pointerX, scene.pointerY), layout);
}

// The separators and headings (eight kit calls) only where the region meets them: the
// separator lines' column and row, and the headings' rows at the top (their text at headingTop
// in a 22-pixel font, well inside headingRows). What they leave of colour and font the bar's
// steps (or leaveStateAsAFrameDoes) set anew.
void drawSeparatorsAndHeadingsWithin(const DamageRegion& region, const CanvasLayout& layout) {
    if (region.meets(layout.separatorColumn) || region.meets(layout.separatorRow) ||
        region.meets(layout.headings))
        drawSeparatorsAndHeadings();
}

// The colours and font a frame leaves, for a frame that draws nothing.
void leaveStateAsAFrameDoes(const CanvasScene& scene, const CanvasButtons& buttons) {
    const COLORREF last = appState.palette[7];
    txSetColor(scene.notice != nullptr ? textColor : last);
    txSetFillColor(last);
    const FontSpec& font = buttons.minus.caption.font;
    txSelectFont(font.faceName, TextLabel::textHeight, 0, font.weight, font.italic, font.underline,
                 font.strikeOut);
}

// The bar's steps (some thirty kit calls) put pixels only on its rows and the buttons' faces:
// a region beside those skips them all, and the colours and font are left as the steps would
// have left them. The bar is filled only between the palette and the buttons, which cover the
// rest of it.
void drawBottomBarWithin(const DamageRegion& region, const CanvasScene& scene,
                         CanvasButtons& buttons, const CanvasLayout& layout) {
    bool barMet = region.meets(layout.bar);
    for (int i = 0; i < 3 && !barMet; ++i) {
        const PushButton& b = buttons[i];
        barMet = region.meets(TxBox{double(b.x) - 1, double(b.y) - 1, double(b.x) + b.width + 2,
                                    double(b.y) + b.height + 2});
    }
    if (!barMet) {
        leaveStateAsAFrameDoes(scene, buttons);
        return;
    }
    setColours(black);
    const int barRight = std::min({buttons.exit.x, buttons.plus.x, buttons.minus.x});
    if (barRight > layout.paletteRight)
        txRectangle(layout.paletteRight, layout.bar.y0, barRight, layout.bar.y1);
    drawPaletteNoticeAndButtons(scene, buttons, layout);
}

}  // namespace

void drawCanvasFrameWithinDamage(const CanvasScene& scene, HDC ownPane, HDC friendPane,
                                 CanvasButtons& buttons, const TxBox* damage, int damageCount) {
    if (damage != nullptr && damageCount > canvasDamageCapacity) {
        // More boxes than the narrowed clips hold: the plain steps, clipped.
        txClipCanvas(damage, damageCount);
        drawCanvasFrame(scene, ownPane, friendPane, buttons);
        txUnclipCanvas();
        return;
    }
    DamageRegion region(damage, damageCount);
    if (region.empty()) {
        // Nothing on the canvas may change, and the panes take only canvas pixels inside it.
        leaveStateAsAFrameDoes(scene, buttons);
        return;
    }
    region.clip();
    const CanvasLayout layout = CanvasLayout::ofCanvas();
    drawOwnSideWithin(region, scene, ownPane, layout);
    const TxBox friendOverOwn = drawFriendSideWithin(region, scene, friendPane, layout);
    drawPointersWithin(scene, ownPane, friendOverOwn, layout);
    drawBrushRing(scene);
    drawSeparatorsAndHeadingsWithin(region, layout);
    drawBottomBarWithin(region, scene, buttons, layout);
    txUnclipCanvas();
}

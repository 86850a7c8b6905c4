// Where a frame can differ from the frame before: the boxes that a change of the scene can
// reach (app/canvas_frame.h, canvasFrameDamage).
#include <algorithm>
#include <cmath>

#include "app/canvas_frame.h"
#include "app/canvas_frame_steps.h"
#include "app/pointer_cursor.h"

namespace {

using namespace canvasframe;

// The boxes a change of the scene can reach, each with a pixel to spare.
class Boxes {
public:
    Boxes(TxBox* boxes, const TxBox& canvas) : boxes_(boxes), canvas_(canvas) {}
    // More boxes than there is room for: the whole canvas, which holds them all.
    void add(double x0, double y0, double x1, double y1) {
        if (full_) return;
        if (count_ < canvasDamageCapacity) {
            boxes_[count_++] = TxBox{x0, y0, x1, y1};
        } else {
            boxes_[0] = canvas_;
            count_ = 1;
            full_ = true;
        }
    }
    void add(const TxBox& b) {
        if (!isEmpty(b)) add(b.x0, b.y0, b.x1, b.y1);
    }
    int count() const { return count_; }

private:
    TxBox* boxes_;
    TxBox canvas_;
    int count_ = 0;
    bool full_ = false;
};

// Whether a side's stroke covers its areas whole in the same colour in both frames, so that
// its pixels there (and what its pane keeps of them) are the same in both.
bool steadyStroke(const StrokeReach& now, const StrokeReach& before, COLORREF colourNow,
                  COLORREF colourBefore, const StrokeAreas& areas) {
    if (colourNow != colourBefore) return false;
    for (int i = 0; i < areas.count; ++i)
        if (!now.covers(areas.boxes[i]) || !before.covers(areas.boxes[i])) return false;
    return true;
}

// What the strokes of a side in this frame and the frame before can change: their boxes (as the
// kit draws them, held far off the canvas) cut to where their pixels last, or nothing when the
// stroke is steady there. A stroke's pixels outside the area its pane shows (its last row, the
// columns at the separator) last only one frame, so the frame before's stroke counts too.
void addStrokes(Boxes& boxes, const StrokeState& before0, const StrokeState& before1,
                const StrokeState& now0, const StrokeState& now1, double offsetX,
                const StrokeAreas& areas) {
    const StrokeReach now = strokeReach(now0, now1, offsetX);
    const StrokeReach before = strokeReach(before0, before1, offsetX);
    if (steadyStroke(now, before, now1.color, before1.color, areas)) return;
    for (const StrokeReach* reach : {&now, &before}) {
        if (!reach->draws) continue;
        for (int i = 0; i < areas.count; ++i) boxes.add(intersection(reach->box, areas.boxes[i]));
    }
}

// The friend's side when a frame holds more than one part of its strokes: the box around all
// the parts of both frames, cut to where their pixels last.
void addFriendStrokes(Boxes& boxes, const CanvasScene& before, const CanvasScene& now,
                      double offsetX, const StrokeAreas& areas) {
    const bool oneEach = before.friendEarlierCount == 0 && now.friendEarlierCount == 0;
    if (oneEach) {
        addStrokes(boxes, before.friendBefore, before.friendNow, now.friendBefore, now.friendNow,
                   offsetX, areas);
        return;
    }
    bool any = false;
    TxBox around{0, 0, 0, 0};
    auto gather = [&](const StrokeState& previous, const StrokeState& current) {
        const StrokeReach reach = strokeReach(previous, current, offsetX);
        if (!reach.draws) return;
        around = any ? TxBox{std::fmin(around.x0, reach.box.x0), std::fmin(around.y0, reach.box.y0),
                             std::fmax(around.x1, reach.box.x1), std::fmax(around.y1, reach.box.y1)}
                     : reach.box;
        any = true;
    };
    forEachFriendStroke(before, gather);
    forEachFriendStroke(now, gather);
    if (!any) return;
    for (int i = 0; i < areas.count; ++i) boxes.add(intersection(around, areas.boxes[i]));
}

void addPointerImage(Boxes& boxes, int x, int y) {
    boxes.add(x - 1, y - 1, double(x) + pointerImageSide + 1, double(y) + pointerImageSide + 1);
}

void addRing(Boxes& boxes, int x, int y, float radius) {
    const double reach = std::ceil(radius) + 1;
    boxes.add(x - reach, y - reach, x + reach + 1, y + reach + 1);
}

// Each box the frame is clipped to costs every drawing step that meets it a pass of its own,
// about as much in all as drawing a couple of thousand pixels: boxes whose common bounding box
// adds fewer pixels than that (a pointer's box before and after a move, the dot under it) are
// drawn as that one box. Boxes further apart stay apart: the own and the friend side's changes
// on the same rows, joined, put the whole gap between them through every step of the frame
// (some five copies and fills) and through the presentation's compare. First each is cut to
// the canvas; empty ones go.
int mergeNearbyBoxes(TxBox* boxes, int count, const TxBox& canvas) {
    constexpr double spareArea = 2048;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const TxBox& b = boxes[i];
        const TxBox cut{std::fmax(b.x0, canvas.x0), std::fmax(b.y0, canvas.y0),
                        std::fmin(b.x1, canvas.x1), std::fmin(b.y1, canvas.y1)};
        if (cut.x0 < cut.x1 && cut.y0 < cut.y1) boxes[kept++] = cut;
    }
    // Cut to the canvas, no edge is NaN: std::min and std::max give what fmin and fmax would,
    // inline (the library calls were most of this loop's time).
    for (bool merged = true; merged;) {
        merged = false;
        for (int i = 0; i < kept && !merged; ++i) {
            for (int j = i + 1; j < kept && !merged; ++j) {
                const TxBox both{
                    std::min(boxes[i].x0, boxes[j].x0), std::min(boxes[i].y0, boxes[j].y0),
                    std::max(boxes[i].x1, boxes[j].x1), std::max(boxes[i].y1, boxes[j].y1)};
                if (areaOf(both) > areaOf(boxes[i]) + areaOf(boxes[j]) + spareArea) continue;
                boxes[i] = both;
                boxes[j] = boxes[--kept];
                merged = true;
            }
        }
    }
    return kept;
}

bool sameNotice(const CanvasNotice* a, const CanvasNotice* b) {
    if (a == nullptr || b == nullptr) return a == b;
    return a->generation == b->generation;
}

}  // namespace

int canvasFrameDamage(const CanvasScene* before, const CanvasScene& now,
                      const CanvasButtons& buttons, TxBox* out) {
    const CanvasLayout layout = CanvasLayout::ofCanvas();
    Boxes boxes(out, layout.canvas);
    if (before == nullptr) {
        boxes.add(layout.canvas);
        return boxes.count();
    }
    addStrokes(boxes, before->ownBefore, before->ownNow, now.ownBefore, now.ownNow, 0.0,
               ownStrokeAreas(layout));
    addFriendStrokes(boxes, *before, now, double(layout.half), friendStrokeAreas(layout));

    const POINT friendPointer = friendPointerPlace(now, layout);
    const POINT friendPointerBefore = friendPointerPlace(*before, layout);
    if (friendPointer.x != friendPointerBefore.x || friendPointer.y != friendPointerBefore.y) {
        addPointerImage(boxes, friendPointer.x, friendPointer.y);
        addPointerImage(boxes, friendPointerBefore.x, friendPointerBefore.y);
    }

    const bool pointerMoved = now.pointerX != before->pointerX || now.pointerY != before->pointerY;
    if (pointerMoved || now.ownPointerImage != before->ownPointerImage) {
        if (now.ownPointerImage) addPointerImage(boxes, now.pointerX, now.pointerY);
        if (before->ownPointerImage) addPointerImage(boxes, before->pointerX, before->pointerY);
    }
    if (pointerMoved || now.ringRadius != before->ringRadius ||
        now.ringColor != before->ringColor) {
        addRing(boxes, now.pointerX, now.pointerY, now.ringRadius);
        addRing(boxes, before->pointerX, before->pointerY, before->ringRadius);
    }

    for (int i = 0; i < 3; ++i) {
        if (now.hover[i] == before->hover[i]) continue;
        const PushButton& button = buttons[i];
        boxes.add(button.x, button.y, double(button.x) + button.width,
                  double(button.y) + button.height);
    }
    if (!sameNotice(now.notice, before->notice)) boxes.add(layout.noticeArea);
    return mergeNearbyBoxes(out, boxes.count(), layout.canvas);
}

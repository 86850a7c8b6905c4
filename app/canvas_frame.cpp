#include "app/canvas_frame.h"

#include <algorithm>
#include <cmath>

#include "app/canvas_frame_steps.h"
#include "app/palette_brush.h"
#include "app/pointer_cursor.h"
#include "app/shared_picture.h"
#include "widgets/font_description.h"

namespace {

using namespace canvasframe;

// --- Damage: the boxes a change of the scene can reach, each with a pixel to spare ----------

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
                const TxBox both{std::min(boxes[i].x0, boxes[j].x0), std::min(boxes[i].y0, boxes[j].y0),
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

bool canvasStrokeJoins(const StrokeState& previous, const StrokeState& current) {
    const bool onCanvas = previous.x >= 0 && previous.y >= 0 && previous.x < width() &&
                          previous.y < height();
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
    : exit(barButton("Exit", layout.exitButton)),
      plus(barButton("+", layout.plusButton)),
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

// The friend's drawing so far, its stroke at half + x (one column left of where its own pane
// has it), and the right area back into the friend pane.
void drawFriendSide(const CanvasScene& scene, HDC friendPane, const CanvasLayout& layout) {
    showPane(friendPane, layout.friendShown);
    if (scene.friendNow.down) {
        setColours(scene.friendNow.color);
        drawStroke(scene.friendBefore, scene.friendNow, double(layout.half));
    }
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
    addStrokes(boxes, before->friendBefore, before->friendNow, now.friendBefore, now.friendNow,
               double(layout.half), friendStrokeAreas(layout));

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

/*
 * Keeps the marks of touched pixels in the shared canvas state, fitting them to the canvas's size
 * on each access, and calls one registered listener when an operation ends with marks outside a
 * frame.
 */
#include "kit/canvas/canvas_damage.h"

#include <atomic>

#include "kit/canvas/canvas_state.h"

namespace {
// Registered once by the window thread before it starts; read at every operation's end.
std::atomic<void (*)()> drawingOutsideFramesListener{nullptr};
}  // namespace

RowSpans& kitCanvasDamage() {
    RowSpans& damage = canvasState().canvasDamage;
    const TxImage* canvas = canvasState().canvas;
    if (canvas != nullptr &&
        (damage.width() != canvas->width || damage.height() != canvas->height)) {
        // Marks made for another canvas size no longer fit, so the whole new canvas counts as
        // touched.
        damage.reset(canvas->width, canvas->height);
        damage.addAll();
    }
    return damage;
}

void kitTouchWholeCanvas() { kitCanvasDamage().addAll(); }

void kitTouchCanvasPixels(std::int64_t left, std::int64_t top, std::int64_t right,
                          std::int64_t bottom) {
    kitCanvasDamage().addBox(left, top, right, bottom);
}

void kitShowDrawingOutsideFrames() {
    // The marks are not cleared here, so later operations call the listener again until they are
    // emptied elsewhere.
    if (canvasState().redrawLockCount != 0 || kitCanvasDamage().empty()) return;
    if (void (*listener)() = drawingOutsideFramesListener.load(std::memory_order_acquire))
        listener();
}

void kitOnDrawingOutsideFrames(void (*listener)()) {
    drawingOutsideFramesListener.store(listener, std::memory_order_release);
}

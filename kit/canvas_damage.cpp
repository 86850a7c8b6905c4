/*
 * Keeps the touched region in the kit's state; both marking calls reach it through one accessor,
 * which first fits it to the canvas.
 */
#include "kit/canvas_damage.h"

#include "kit/kit_state.h"

RowSpans& kitCanvasDamage() {
    RowSpans& damage = kit().canvasDamage;
    const TxImage* canvas = kit().canvas;
    if (canvas != nullptr && (damage.width() != canvas->width || damage.height() != canvas->height)) {
        damage.reset(canvas->width, canvas->height);
        // Marks made at another size say nothing about this canvas, so everything counts as
        // touched.
        damage.addAll();
    }
    return damage;
}

void kitTouchWholeCanvas() { kitCanvasDamage().addAll(); }

void kitTouchCanvasPixels(std::int64_t left, std::int64_t top, std::int64_t right,
                          std::int64_t bottom) {
    kitCanvasDamage().addBox(left, top, right, bottom);
}

#include "kit/canvas_damage.h"

#include <algorithm>
#include <cmath>

#include "kit/kit_state.h"

namespace {

// Far beyond any image, and far from overflowing when the margin is added.
constexpr double kCoordinateLimit = 1e15;

std::int64_t cut(double value) {
    return std::int64_t(std::fmax(-kCoordinateLimit, std::fmin(kCoordinateLimit, value)));
}

}  // namespace

RowSpans& kitCanvasDamage() {
    RowSpans& damage = kit().canvasDamage;
    const TxImage* canvas = kit().canvas;
    if (canvas != nullptr && (damage.width() != canvas->width || damage.height() != canvas->height)) {
        damage.reset(canvas->width, canvas->height);
        damage.addAll();
    }
    return damage;
}

void kitTouchCanvasBox(double x0, double y0, double x1, double y1) {
    if (std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1)) {
        kitTouchWholeCanvas();
        return;
    }
    const std::int64_t ax = cut(x0), ay = cut(y0), bx = cut(x1), by = cut(y1);
    kitCanvasDamage().addBox(std::min(ax, bx) - 1, std::min(ay, by) - 1, std::max(ax, bx) + 2,
                             std::max(ay, by) + 2);
}

void kitTouchWholeCanvas() { kitCanvasDamage().addAll(); }

// The canvas and what every kit operation on it shares. Everything here is guarded by the kit's
// lock (kit/core/kit_lock.h) unless it says otherwise. The state is made once and never
// destroyed: the window thread may still run while the process ends, so nothing it touches may
// be torn down by static destructors.
#pragma once

#include <atomic>

#include "kit/canvas/canvas_clip.h"
#include "kit/raster/image.h"
#include "kit/raster/row_spans.h"
#include "platform/win_types.h"

struct CanvasState {
    // Set by the window thread once the window and canvas are up; cleared when it goes.
    // Read without the lock by the canvas-ready check.
    std::atomic<bool> ready{false};

    // Made before the window thread starts and never replaced, and its size never changes: once
    // the canvas-ready check has passed, the pointer and the size may be read without the lock.
    TxImage* canvas = nullptr;
    // The current colours: atomics, read and written without the lock, since they are the kit's
    // settings rather than canvas pixels (a drawing operation reads each once, under its lock).
    std::atomic<COLORREF> outlineColor{0xFFFFFF};
    std::atomic<COLORREF> fillColor{0x000000};
    // What drawing touched on the canvas since its last presentation (kit/canvas/canvas_damage.h).
    RowSpans canvasDamage;
    // Where drawing on the canvas may change pixels (kit/canvas/canvas_clip.h).
    CanvasClipRegion canvasClip;
    // The redraw lock's count (kit/frame/redraw_lock.h): while it is above 0 a frame is open,
    // and what is drawn waits for the frame's end to be shown.
    int redrawLockCount = 0;
};

// Made on first use (canvas_state.cpp).
CanvasState& canvasStateMade();

// Inline, as every kit call starts with it: the cost of a call that draws nothing is its lock
// and little else.
inline CanvasState& canvasState() {
    static CanvasState& state = canvasStateMade();
    return state;
}

// Shows the kit's error box for a call made while the kit is not ready and ends the process.
[[noreturn]] void kitFailNotReady(const char* operation);

// The canvas-ready check. When the kit is not ready, shows the kit's error box captioned with
// `operation` and ends the process with status 1.
inline void kitRequireReady(const char* operation) {
    if (canvasState().ready.load(std::memory_order_acquire)) [[likely]]
        return;
    kitFailNotReady(operation);
}

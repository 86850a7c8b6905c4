// State shared by the kit's modules. Everything here is guarded by `lock` unless it says
// otherwise. The state is made once and never destroyed: the window thread may still run
// while the process ends, so nothing it touches may be torn down by static destructors.
#pragma once

#include <atomic>

#include "kit/canvas_clip.h"
#include "kit/image.h"
#include "kit/row_spans.h"
#include "platform/win_sync.h"
#include "platform/win_types.h"

struct KitState {
    CRITICAL_SECTION lock;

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
    // What drawing touched on the canvas since its last presentation (kit/canvas_damage.h).
    RowSpans canvasDamage;
    // Where drawing on the canvas may change pixels (kit/canvas_clip.h).
    CanvasClipRegion canvasClip;
};

// Made on first use (kit_state.cpp).
KitState& kitStateMade();

// Inline, as every kit call starts with it: the cost of a call that draws nothing is its lock
// and little else.
inline KitState& kit() {
    static KitState& state = kitStateMade();
    return state;
}

// Shows the kit's error box for a call made while the kit is not ready and ends the process.
[[noreturn]] void kitFailNotReady(const char* operation);

// The canvas-ready check. When the kit is not ready, shows the kit's error box captioned with
// `operation` and ends the process with status 1.
inline void kitRequireReady(const char* operation) {
    if (kit().ready.load(std::memory_order_acquire)) [[likely]] return;
    kitFailNotReady(operation);
}

// What an operation does to the canvas, for the next presentation to know where to look.
enum class CanvasWrites {
    Unknown,  // may write anywhere: the whole canvas counts as touched when it ends
    Tracked,  // writes nothing on the canvas, or marks what it wrote (kit/canvas_damage.h)
};

// Marks the whole canvas as touched; the caller holds the kit's lock.
void kitTouchWholeCanvas();
// At the end of every operation: what it drew while no frame was open (the redraw lock at 0)
// is presented at the window thread's next tick. The caller holds the kit's lock.
void kitShowDrawingOutsideFrames();

// Runs the canvas-ready check for `operation`, then holds the kit's lock for the scope.
class KitOperation {
public:
    explicit KitOperation(const char* operation, CanvasWrites writes = CanvasWrites::Unknown)
        : writes_(writes) {
        kitRequireReady(operation);
        EnterCriticalSection(&kit().lock);
    }
    ~KitOperation() {
        if (writes_ == CanvasWrites::Unknown) kitTouchWholeCanvas();
        kitShowDrawingOutsideFrames();
        LeaveCriticalSection(&kit().lock);
    }
    KitOperation(const KitOperation&) = delete;
    KitOperation& operator=(const KitOperation&) = delete;

private:
    CanvasWrites writes_;
};

// The scope of one kit operation on the canvas: the canvas-ready check, the kit's lock for the
// operation's duration, and at its end what the operation touched noted for the next
// presentation (kit/canvas/canvas_damage.h).
#pragma once

#include "kit/canvas/canvas_damage.h"
#include "kit/canvas/canvas_state.h"
#include "kit/core/kit_lock.h"

// What an operation does to the canvas, for the next presentation to know where to look.
enum class CanvasWrites {
    Unknown,  // may write anywhere: the whole canvas counts as touched when it ends
    Tracked,  // writes nothing on the canvas, or marks what it wrote (kit/canvas/canvas_damage.h)
};

// Runs the canvas-ready check for `operation`, then holds the kit's lock for the scope.
class KitOperation {
public:
    explicit KitOperation(const char* operation, CanvasWrites writes = CanvasWrites::Unknown)
        : writes_(writes) {
        kitRequireReady(operation);
        EnterCriticalSection(&kitLock());
    }
    ~KitOperation() {
        if (writes_ == CanvasWrites::Unknown) kitTouchWholeCanvas();
        kitShowDrawingOutsideFrames();
        LeaveCriticalSection(&kitLock());
    }
    KitOperation(const KitOperation&) = delete;
    KitOperation& operator=(const KitOperation&) = delete;

private:
    CanvasWrites writes_;
};

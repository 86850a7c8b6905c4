// State shared by the kit's modules. Everything here is guarded by `lock` unless it says
// otherwise. The state is made once and never destroyed: the window thread may still run
// while the process ends, so nothing it touches may be torn down by static destructors.
#pragma once

#include <atomic>

#include "kit/image.h"
#include "platform/win_sync.h"
#include "platform/win_types.h"

struct KitState {
    CRITICAL_SECTION lock;

    // Set by the window thread once the window and canvas are up; cleared when it goes.
    // Read without the lock by the canvas-ready check.
    std::atomic<bool> ready{false};

    TxImage* canvas = nullptr;
    COLORREF outlineColor = 0xFFFFFF;
    COLORREF fillColor = 0x000000;
};

KitState& kit();

// The canvas-ready check. When the kit is not ready, shows the kit's error box captioned with
// `operation` and ends the process with status 1.
void kitRequireReady(const char* operation);

// Runs the canvas-ready check for `operation`, then holds the kit's lock for the scope.
class KitOperation {
public:
    explicit KitOperation(const char* operation) {
        kitRequireReady(operation);
        EnterCriticalSection(&kit().lock);
    }
    ~KitOperation() { LeaveCriticalSection(&kit().lock); }
    KitOperation(const KitOperation&) = delete;
    KitOperation& operator=(const KitOperation&) = delete;
};

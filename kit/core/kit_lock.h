// The kit's one lock. Every operation that draws, or reads pixels, fonts or images, holds it
// for its own duration, and so does each presentation: the canvas (kit/canvas/canvas_state.h),
// the fonts and their glyphs (kit/text/font_cache.h) and the frame's composition are guarded
// by it. Lock order: this lock, then the frame slot's mutex, then the console's.
#pragma once

#include "platform/win_sync.h"

// Made on first use and never destroyed: the window thread may still take it while the process
// ends, after static destructors have run.
CRITICAL_SECTION& kitLockMade();

// Inline, as every kit call starts with it.
inline CRITICAL_SECTION& kitLock() {
    static CRITICAL_SECTION& lock = kitLockMade();
    return lock;
}

// Holds the kit's lock for a scope.
class KitLockHeld {
public:
    KitLockHeld() { EnterCriticalSection(&kitLock()); }
    ~KitLockHeld() { LeaveCriticalSection(&kitLock()); }
    KitLockHeld(const KitLockHeld&) = delete;
    KitLockHeld& operator=(const KitLockHeld&) = delete;
};

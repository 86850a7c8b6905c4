/*
 * Builds the kit's lock once, on the heap, initialized before any caller gets it.
 */
#include "kit/core/kit_lock.h"

CRITICAL_SECTION& kitLockMade() {
    static CRITICAL_SECTION* lock = [] {
        auto* made = new CRITICAL_SECTION;
        InitializeCriticalSection(made);
        return made;
    }();
    return *lock;
}

#include "kit/kit_state.h"

#include "kit/message_box.h"

KitState& kitStateMade() {
    // Never destroyed: the window thread may still use it while the process ends.
    static KitState* state = [] {
        auto* made = new KitState;
        InitializeCriticalSection(&made->lock);
        return made;
    }();
    return *state;
}

void kitFailNotReady(const char* operation) {
    kitFailAndExit(operation, "The drawing window is not open.");
}

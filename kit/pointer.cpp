#include "kit/pointer.h"

#include <atomic>

#include "kit/kit_state.h"
#include "kit/tx.h"

namespace {
// Written by the window thread, read by the program's thread without the kit's lock.
std::atomic<int> pointerX{0};
std::atomic<int> pointerY{0};
}  // namespace

void kitSetPointer(int x, int y) {
    pointerX = x;
    pointerY = y;
}

int txMouseX() {
    kitRequireReady("txMouseX");
    return pointerX;
}

int txMouseY() {
    kitRequireReady("txMouseY");
    return pointerY;
}

#include "kit/canvas/pointer.h"

#include <atomic>

#include "kit/canvas/canvas_state.h"
#include "kit/tx.h"

namespace {
// Written by the window thread, read by the program's thread without the kit's lock.
std::atomic<int> pointerX{0};
std::atomic<int> pointerY{0};
// Where the left button last went down: one value, so x and y always come from one press.
std::atomic<long long> leftPress{0};

long long packed(int x, int y) {
    return (static_cast<long long>(x) << 32) | static_cast<unsigned int>(y);
}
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

void kitSetLeftPress(int x, int y) { leftPress = packed(x, y); }

POINT txMouseLeftPress() {
    kitRequireReady("txMouseLeftPress");
    const long long at = leftPress;
    return POINT{LONG(at >> 32), LONG(static_cast<unsigned int>(at & 0xFFFFFFFF))};
}

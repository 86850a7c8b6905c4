#include "kit/canvas/canvas_state.h"

#include "kit/boxes/message_box.h"

CanvasState& canvasStateMade() {
    // Never destroyed: the window thread may still use it while the process ends.
    static CanvasState* state = new CanvasState;
    return *state;
}

void kitFailNotReady(const char* operation) {
    kitFailAndExit(operation, "The drawing window is not open.");
}

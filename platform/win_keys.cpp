#include "platform/win_keys.h"

#include <atomic>

namespace {
constexpr int kKeyCount = 256;
// Written by the window thread, read by the program's thread.
std::atomic<bool> keyDown[kKeyCount];
std::atomic<bool> pressedSinceQuery[kKeyCount];
}  // namespace

SHORT GetAsyncKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= kKeyCount) return 0;
    const bool down = keyDown[virtualKey];
    const bool pressed = pressedSinceQuery[virtualKey].exchange(false);
    return SHORT((down ? 0x8000 : 0) | (pressed ? 0x0001 : 0));
}

void keysSetDown(int virtualKey, bool down) {
    if (virtualKey < 0 || virtualKey >= kKeyCount) return;
    if (down) pressedSinceQuery[virtualKey] = true;
    keyDown[virtualKey] = down;
}

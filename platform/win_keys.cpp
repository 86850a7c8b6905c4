#include "platform/win_keys.h"

#include <array>
#include <mutex>

namespace {

constexpr int kKeyCount = 256;

struct Key {
    bool down = false;
    bool fresh = false;     // pressed, not yet reported
    bool seen = false;      // reported in this frame: every later read in it reports it too
    bool readInFrame = false;
    bool heldBack = false;  // pressed in this frame after it read the key
    bool carried = false;   // held back from the frame before: reported through this one
    bool carriedReadBetweenFrames = false;
};

// Written by the window thread (presses), read and moved on by the program's thread.
struct Keys {
    std::mutex mutex;
    bool inFrame = false;
    std::array<Key, kKeyCount> keys;
};

Keys& keys() {
    // Never destroyed: the window thread may still feed it while the process ends.
    static Keys* state = new Keys;
    return *state;
}

// Whether a read now reports a press of `key`, moving its state on as the table in the header
// says.
bool readPressed(Key& key, bool inFrame) {
    if (inFrame) {
        key.readInFrame = true;
        if (key.fresh) {
            key.fresh = false;
            key.seen = true;
        }
        return key.seen || key.carried;
    }
    bool pressed = false;
    if (key.carried) {
        if (key.carriedReadBetweenFrames) {
            key.carried = false;  // frames have stopped: it is stale
        } else {
            key.carriedReadBetweenFrames = true;
            pressed = true;
        }
    }
    if (key.fresh) {
        key.fresh = false;
        pressed = true;
    }
    return pressed;
}

}  // namespace

SHORT GetAsyncKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= kKeyCount) return 0;
    Keys& s = keys();
    std::lock_guard<std::mutex> guard(s.mutex);
    Key& key = s.keys[std::size_t(virtualKey)];
    const bool pressed = readPressed(key, s.inFrame);
    // A press held back for the next frame stays out of this one altogether: a control that
    // saw the key down now would count the press here and again in the next frame.
    const bool shownDown = key.down && !(s.inFrame && key.heldBack);
    return SHORT((shownDown ? 0x8000 : 0) | (pressed ? 0x0001 : 0));
}

void keysSetDown(int virtualKey, bool down) {
    if (virtualKey < 0 || virtualKey >= kKeyCount) return;
    Keys& s = keys();
    std::lock_guard<std::mutex> guard(s.mutex);
    Key& key = s.keys[std::size_t(virtualKey)];
    if (down) {
        if (s.inFrame && key.readInFrame) {
            key.heldBack = true;
        } else {
            key.fresh = true;
        }
    }
    key.down = down;
}

void keysFrameBegan() {
    Keys& s = keys();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.inFrame = true;
    for (Key& key : s.keys) {
        key.readInFrame = false;
        key.seen = false;
    }
}

void keysFrameEnded() {
    Keys& s = keys();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.inFrame = false;
    for (Key& key : s.keys) {
        key.readInFrame = false;
        key.seen = false;
        key.carried = key.heldBack;
        key.carriedReadBetweenFrames = false;
        key.heldBack = false;
    }
}

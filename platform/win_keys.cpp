#include "platform/win_keys.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <mutex>

namespace {

constexpr int kKeyCount = 256;
using KeyBits = std::bitset<kKeyCount>;

// Each key's state is one bit in each set, so that a frame's beginning and end move all 256
// keys on in a few words instead of a pass over every key.
struct Keys {
    std::mutex mutex;
    bool inFrame = false;
    KeyBits down;
    KeyBits fresh;  // pressed, not yet reported
    KeyBits seen;   // reported in this frame: every later read in it reports it too
    KeyBits readInFrame;
    KeyBits heldBack;  // pressed in this frame after it read the key
    KeyBits carried;   // held back from the frame before: reported through this one
    KeyBits carriedReadBetweenFrames;
    // Presses of each key made while Ctrl was down, not yet taken.
    std::array<int, kKeyCount> pressesWithControl{};
};

// Written by the window thread (presses), read and moved on by the program's thread.
Keys& keys() {
    // Never destroyed: the window thread may still feed it while the process ends.
    static Keys* state = new Keys;
    return *state;
}

// Whether a read now reports a press of key k, moving its state on as the table in the header
// says.
bool readPressed(Keys& s, std::size_t k) {
    if (s.inFrame) {
        s.readInFrame[k] = true;
        if (s.fresh[k]) {
            s.fresh[k] = false;
            s.seen[k] = true;
        }
        return s.seen[k] || s.carried[k];
    }
    bool pressed = false;
    if (s.carried[k]) {
        if (s.carriedReadBetweenFrames[k]) {
            s.carried[k] = false;  // frames have stopped: it is stale
        } else {
            s.carriedReadBetweenFrames[k] = true;
            pressed = true;
        }
    }
    if (s.fresh[k]) {
        s.fresh[k] = false;
        pressed = true;
    }
    return pressed;
}

}  // namespace

SHORT GetAsyncKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= kKeyCount) return 0;
    Keys& s = keys();
    std::lock_guard<std::mutex> guard(s.mutex);
    const std::size_t k = std::size_t(virtualKey);
    const bool pressed = readPressed(s, k);
    // A press held back for the next frame stays out of this one altogether: a control that
    // saw the key down now would count the press here and again in the next frame.
    const bool shownDown = s.down[k] && !(s.inFrame && s.heldBack[k]);
    return SHORT((shownDown ? 0x8000 : 0) | (pressed ? 0x0001 : 0));
}

int takeKeyPressesWithControl(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= kKeyCount) return 0;
    Keys& s = keys();
    std::lock_guard<std::mutex> guard(s.mutex);
    int& presses = s.pressesWithControl[std::size_t(virtualKey)];
    const int taken = presses;
    presses = 0;
    return taken;
}

SHORT keysPeekState(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= kKeyCount) return 0;
    Keys& s = keys();
    std::lock_guard<std::mutex> guard(s.mutex);
    const std::size_t k = std::size_t(virtualKey);
    const bool carriedUnread =
        s.carried[k] && !(s.inFrame ? s.readInFrame[k] : s.carriedReadBetweenFrames[k]);
    const bool waiting = s.fresh[k] || s.heldBack[k] || carriedUnread;
    return SHORT((s.down[k] ? 0x8000 : 0) | (waiting ? 0x0001 : 0));
}

void keysSetDown(int virtualKey, bool down) {
    if (virtualKey < 0 || virtualKey >= kKeyCount) return;
    Keys& s = keys();
    std::lock_guard<std::mutex> guard(s.mutex);
    const std::size_t k = std::size_t(virtualKey);
    // A key already down goes down again only as a repeat, which is no new press.
    const bool pressed = down && !s.down[k];
    if (pressed && s.down[VK_CONTROL] && virtualKey != VK_CONTROL) ++s.pressesWithControl[k];
    if (pressed) {
        if (s.inFrame && s.readInFrame[k]) {
            s.heldBack[k] = true;
        } else {
            s.fresh[k] = true;
        }
    }
    s.down[k] = down;
}

void keysFrameBegan() {
    Keys& s = keys();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.inFrame = true;
    s.readInFrame.reset();
    s.seen.reset();
}

void keysFrameEnded() {
    Keys& s = keys();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.inFrame = false;
    s.readInFrame.reset();
    s.seen.reset();
    s.carried = s.heldBack;
    s.carriedReadBetweenFrames.reset();
    s.heldBack.reset();
}

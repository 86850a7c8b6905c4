// The test seam: input goes through the window thread's real event path.
#include "kit/testing/tx_test.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "kit/boxes/message_box.h"
#include "kit/canvas/canvas_state.h"
#include "kit/console/console.h"
#include "kit/core/clock.h"
#include "kit/core/kit_lock.h"
#include "kit/frame/presenter.h"
#include "kit/frame/redraw_lock.h"
#include "kit/tx.h"
#include "kit/window/window_surface.h"
#include "kit/window/window_thread.h"
#include "platform/win_keys.h"

namespace txtest {
namespace {

// Pushes `event` to the window and waits until the window thread has handled it.
void deliver(SDL_Event& event) {
    // SDL returns 1 only when the event was queued. A filtered or failed push has nothing to wait
    // for, so the fence is skipped.
    if (SDL_PushEvent(&event) != 1) return;
    windowThreadFence();
}

// Letter and digit virtual keys have their ASCII values, and SDL's key codes run in the same
// order, so an offset is enough: 'C' is 'A' + 2 and gives SDLK_a + 2, which is SDLK_c. Keys
// outside the table give SDLK_UNKNOWN, which setKey drops.
SDL_Keycode keycodeOf(int virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') return SDLK_a + (virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9') return SDLK_0 + (virtualKey - '0');
    switch (virtualKey) {
        case VK_ESCAPE: return SDLK_ESCAPE;
        case VK_RETURN: return SDLK_RETURN;
        case VK_BACK: return SDLK_BACKSPACE;
        case VK_TAB: return SDLK_TAB;
        case VK_SPACE: return SDLK_SPACE;
        case VK_CONTROL: return SDLK_LCTRL;
        default: return SDLK_UNKNOWN;
    }
}

void sendKey(SDL_Keycode key, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = windowThreadWindowId();
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // The key code alone: the scancode table belongs to the window thread, and the kit reads
    // only the key code.
    event.key.keysym.sym = key;
    deliver(event);
}

// The event carries the pointer position the kit reports at this moment, so a click at a chosen
// place needs movePointer first.
void sendButton(Uint8 button, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = windowThreadWindowId();
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = txMouseX();
    event.button.y = txMouseY();
    deliver(event);
}

// The chunk must leave room for the terminator in SDL's fixed text array; nothing here checks its
// length, and typeText keeps to that limit by flushing in time.
void sendText(const std::string& chunk) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = windowThreadWindowId();
    std::memcpy(event.text.text, chunk.data(), chunk.size());
    event.text.text[chunk.size()] = '\0';
    deliver(event);
}

}  // namespace

void useHeadless() {
    kitBoxesWithoutScreen();
    // Over SDL_VIDEODRIVER from the environment as well.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
}

void movePointer(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = windowThreadWindowId();
    event.motion.x = x;
    event.motion.y = y;
    deliver(event);
}

void setLeftButton(bool down) { sendButton(SDL_BUTTON_LEFT, down); }

// Mouse buttons are virtual keys too, but SDL reports them as button events, so they branch off
// before the key table. A key the table does not know sends no event at all.
void setKey(int virtualKey, bool down) {
    if (virtualKey == VK_LBUTTON) return sendButton(SDL_BUTTON_LEFT, down);
    if (virtualKey == VK_RBUTTON) return sendButton(SDL_BUTTON_RIGHT, down);
    if (virtualKey == VK_MBUTTON) return sendButton(SDL_BUTTON_MIDDLE, down);
    const SDL_Keycode key = keycodeOf(virtualKey);
    if (key != SDLK_UNKNOWN) sendKey(key, down);
}

void typeText(const std::string& text) {
    // Plain characters travel in text events (at most 31 bytes each); Return, Backspace, Tab
    // are key presses, as from a keyboard.
    std::string chunk;
    // Sends the text gathered so far, or nothing when there is none. It must run before each key
    // press, or the key would overtake the characters typed ahead of it: "ab\nc" arrives as the
    // text "ab", Return down and up, then the text "c".
    auto flush = [&] {
        if (!chunk.empty()) sendText(chunk);
        chunk.clear();
    };
    for (const char c : text) {
        // 27 is the escape character, which falls to the last branch of the choice below.
        if (c == '\n' || c == '\b' || c == '\t' || c == 27) {
            flush();
            const SDL_Keycode key = c == '\n'   ? SDLK_RETURN
                                    : c == '\b' ? SDLK_BACKSPACE
                                    : c == '\t' ? SDLK_TAB
                                                : SDLK_ESCAPE;
            sendKey(key, true);
            sendKey(key, false);
            continue;
        }
        chunk.push_back(c);
        // A full chunk goes out at once: 40 plain characters travel as 31 and then 9.
        if (chunk.size() == sizeof(SDL_TextInputEvent::text) - 1) flush();
    }
    flush();
}

void requestClose() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = windowThreadWindowId();
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    deliver(event);
}

void destroyWindow() { windowThreadDestroy(); }

COLORREF presentedPixel(int x, int y) { return kitPresentedPixel(x, y); }
std::vector<COLORREF> presentedFrame() { return kitPresentedFrame(); }
long presentationCount() { return kitPresentationCount(); }
long framesHandedOver() { return kitFramesHandedOver(); }
long long pixelsHandedOver() { return kitPixelsHandedOver(); }
long long lastHandOverUs() { return kitLastHandOverUs(); }

// The lock object lives until the result has been built, so the frame is composed and its pixels
// taken under one hold.
std::vector<COLORREF> referenceFrame() {
    KitLockHeld held;
    return kitPresentFrameInFull().pixels;
}

std::vector<COLORREF> windowPixels() {
    WindowPixels shown;
    // The surface is used on the window thread. The pending frame is shown before the pixels are
    // read, or they could lag behind the last one handed over. The lambda fills a local by
    // reference, so this relies on windowThreadRun returning only after it has run.
    windowThreadRun([&] {
        windowSurfaceShowPending(kitWindow().sdlWindow);
        shown = windowSurfacePixels(kitWindow().sdlWindow);
    });
    return shown.pixels;
}

// The count is guarded by the kit's lock, which the called function leaves to its caller.
int redrawLockCount() {
    KitLockHeld held;
    return kitRedrawLockCountLocked();
}

std::string consoleText() { return kitconsole::text(); }

// Copies the kit's records into the seam's own type, so a list already returned is unaffected by
// clearMessageBoxes.
std::vector<MessageBoxRecord> messageBoxes() {
    std::vector<MessageBoxRecord> boxes;
    for (const KitMessageBoxRecord& box : kitMessageBoxRecords()) {
        boxes.push_back({box.caption, box.text, box.type});
    }
    return boxes;
}

void clearMessageBoxes() { kitClearMessageBoxRecords(); }
void answerQuestions(bool yes) { kitSetQuestionAnswer(yes); }

void useVirtualClock(bool on) { kitclock::setVirtual(on); }
std::vector<int> pauses() { return kitPauses(); }
// A pause's index is the length of this list, so the hook's numbering starts again from 0 after a
// clear.
void clearPauses() { kitClearPauses(); }
// Replaces the hook set before. The pause code copies the hook and releases its mutex before
// calling it, so a hook may itself call pauses, clearPauses or onPause.
void onPause(std::function<void(int index, int delayMs)> hook) { kitSetPauseHook(std::move(hook)); }

}  // namespace txtest

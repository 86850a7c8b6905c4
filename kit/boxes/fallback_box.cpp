#include "kit/boxes/fallback_box.h"

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "kit/boxes/box_host.h"
#include "kit/boxes/fallback_box_face.h"
#include "kit/core/kit_lock.h"
#include "kit/text/font_cache.h"

namespace {

constexpr const char* kBoxFace = "DejaVu Sans";
constexpr int kBoxFontHeight = 17;
constexpr int kIconFontHeight = 26;
constexpr Uint32 kTickMs = 10;

// Whether windows of SDL's current video driver reach a screen. Without a display SDL falls
// back on drivers that draw nowhere, where a box would wait for an answer no one can give.
bool videoReachesAScreen() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return false;
    const std::string name = driver;
    return name != "offscreen" && name != "dummy";
}

// SDL's video for the time of one box, when nothing else runs it.
class VideoForTheBox {
public:
    VideoForTheBox() {
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
            up_ = true;
        } else if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            up_ = true;
            started_ = true;
        }
        up_ = up_ && videoReachesAScreen();
    }
    ~VideoForTheBox() {
        if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    VideoForTheBox(const VideoForTheBox&) = delete;
    VideoForTheBox& operator=(const VideoForTheBox&) = delete;
    bool up() const { return up_; }

private:
    bool up_ = false;
    bool started_ = false;
};

// The system's pointer shows over the box even when the full-screen canvas has hidden it.
class PointerShown {
public:
    PointerShown() : before_(SDL_ShowCursor(SDL_QUERY)) { SDL_ShowCursor(SDL_ENABLE); }
    ~PointerShown() { SDL_ShowCursor(before_); }
    PointerShown(const PointerShown&) = delete;
    PointerShown& operator=(const PointerShown&) = delete;

private:
    int before_;
};

struct Box {
    SDL_Window* window = nullptr;
    std::shared_ptr<KitFont> font;
    std::shared_ptr<KitFont> iconFont;
    FallbackBoxLayout layout;
    std::optional<FallbackBoxState> state;
    TxImage face;
    std::optional<SDL_Keycode> keyDown;  // a key of the box's that went down in the box
};

void present(Box& box) {
    SDL_Surface* surface = SDL_GetWindowSurface(box.window);
    if (surface == nullptr) return;
    {
        KitLockHeld fontsShared;  // with the program's thread
        drawFallbackBox(box.face, *box.font, *box.iconFont, box.layout, *box.state);
    }
    const int width = std::min(box.face.width, surface->w);
    const int height = std::min(box.face.height, surface->h);
    if (SDL_LockSurface(surface) != 0) return;
    SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_XBGR8888, box.face.pixels.data(),
                      box.face.width * int(sizeof(COLORREF)), surface->format->format,
                      surface->pixels, surface->pitch);
    SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(box.window);
}

std::optional<FallbackBoxState::Key> boxKeyOf(const SDL_KeyboardEvent& key) {
    switch (key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_SPACE: return FallbackBoxState::Key::Return;
        case SDLK_ESCAPE: return FallbackBoxState::Key::Escape;
        case SDLK_RIGHT: return FallbackBoxState::Key::Next;
        case SDLK_LEFT: return FallbackBoxState::Key::Previous;
        case SDLK_TAB:
            return (key.keysym.mod & KMOD_SHIFT) != 0 ? FallbackBoxState::Key::Previous
                                                      : FallbackBoxState::Key::Next;
        default: return std::nullopt;
    }
}

// A mouse position reported for any of the process's windows, in the box's coordinates: the
// full-screen canvas may hold the pointer, so its events count where they are on the screen.
void toBox(const Box& box, Uint32 windowId, int& x, int& y) {
    SDL_Window* from = SDL_GetWindowFromID(windowId);
    if (from == nullptr || from == box.window) return;
    int fromX = 0, fromY = 0, boxX = 0, boxY = 0;
    SDL_GetWindowPosition(from, &fromX, &fromY);
    SDL_GetWindowPosition(box.window, &boxX, &boxY);
    x += fromX - boxX;
    y += fromY - boxY;
}

// Handles one event; the answer once the box is answered. `forward` tells whether the event
// also goes on to the caller.
std::optional<int> handle(Box& box, const SDL_Event& event, bool& forward) {
    const Uint32 boxId = SDL_GetWindowID(box.window);
    FallbackBoxState& state = *box.state;
    forward = false;
    switch (event.type) {
        case SDL_KEYDOWN: {
            // Modal: every key goes to the box, whichever window has the focus. A key answers
            // when it is let go, so that its release, too, is the box's and not the canvas's.
            const auto key = boxKeyOf(event.key);
            if (key && event.key.repeat == 0) box.keyDown = event.key.keysym.sym;
            return std::nullopt;
        }
        case SDL_KEYUP: {
            forward = true;  // a key that went down before the box must not stay down
            if (!box.keyDown || *box.keyDown != event.key.keysym.sym) return std::nullopt;
            box.keyDown.reset();
            const auto answer = state.key(*boxKeyOf(event.key));
            present(box);
            return answer;
        }
        case SDL_TEXTINPUT:
        case SDL_TEXTEDITING: return std::nullopt;
        case SDL_MOUSEMOTION: {
            int x = event.motion.x, y = event.motion.y;
            toBox(box, event.motion.windowID, x, y);
            const int before = state.hover();
            state.pointerMoved(x, y);
            if (state.hover() != before) present(box);
            return std::nullopt;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (event.button.button != SDL_BUTTON_LEFT) return std::nullopt;
            int x = event.button.x, y = event.button.y;
            toBox(box, event.button.windowID, x, y);
            std::optional<int> answer;
            if (event.type == SDL_MOUSEBUTTONDOWN) {
                state.buttonDown(x, y);
            } else {
                answer = state.buttonUp(x, y);
                forward = event.button.windowID != boxId;
            }
            present(box);
            return answer;
        }
        case SDL_WINDOWEVENT:
            if (event.window.windowID != boxId) {
                forward = true;
                return std::nullopt;
            }
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) return state.closed();
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                present(box);
            }
            return std::nullopt;
        default: forward = true; return std::nullopt;
    }
}

}  // namespace

bool showFallbackBox(SDL_Window* owner, const char* caption, const char* text, UINT type,
                     const std::function<void(const SDL_Event* event)>& besideBox, int& answer) {
    VideoForTheBox video;
    if (!video.up()) return false;

    Box box;
    {
        KitLockHeld fontsShared;
        box.font = kitFont(kBoxFace, kBoxFontHeight, kKitNaturalWidth, 0, false, false, false);
        box.iconFont =
            kitFont(kBoxFace, kIconFontHeight, kKitNaturalWidth, 700, false, false, false);
        box.layout = layOutFallbackBox(*box.font, text, type);
    }
    box.state.emplace(box.layout);
    box.face = TxImage(box.layout.width, box.layout.height);

    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    if (owner != nullptr && (SDL_GetWindowFlags(owner) & SDL_WINDOW_SHOWN) != 0) {
        int ownerX = 0, ownerY = 0, ownerWidth = 0, ownerHeight = 0;
        SDL_GetWindowPosition(owner, &ownerX, &ownerY);
        SDL_GetWindowSize(owner, &ownerWidth, &ownerHeight);
        x = ownerX + (ownerWidth - box.layout.width) / 2;
        y = ownerY + (ownerHeight - box.layout.height) / 2;
    } else {
        owner = nullptr;
    }
    box.window = SDL_CreateWindow(
        caption == nullptr ? "" : caption, x, y, box.layout.width, box.layout.height,
        SDL_WINDOW_HIDDEN | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR);
    if (box.window == nullptr) return false;
    if (owner != nullptr) SDL_SetWindowModalFor(box.window, owner);
    PointerShown pointer;
    SDL_ShowWindow(box.window);
    SDL_RaiseWindow(box.window);
    present(box);

    std::optional<int> answered;
    while (!answered) {
        SDL_Event event;
        // On the host's thread the wait is the host's own (see BoxHost::waitForWork); a box on
        // another thread has no other thread pushing events to wake it.
        const BoxHost* host = kitBoxHost();
        const bool any = kitOnBoxHostThread()
                             ? (host->waitForWork(int(kTickMs)), SDL_PollEvent(&event) == 1)
                             : SDL_WaitEventTimeout(&event, int(kTickMs)) == 1;
        if (any) {
            do {
                bool forward = false;
                answered = handle(box, event, forward);
                if (forward && besideBox) besideBox(&event);
            } while (!answered && SDL_PollEvent(&event) == 1);
        }
        if (besideBox) besideBox(nullptr);
    }
    SDL_DestroyWindow(box.window);
    // The keyboard goes back to the canvas, not to a window that is gone.
    if (owner != nullptr) SDL_SetWindowInputFocus(owner);
    answer = *answered;
    return true;
}

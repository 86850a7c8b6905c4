#include "kit/window/window_events.h"

#include <SDL.h>

#include "kit/canvas/pointer.h"
#include "kit/console/console.h"
#include "platform/win_keys.h"

namespace {

// The virtual-key code of an SDL key; 0 for keys the system never asks about.
int virtualKeyOf(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + int(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + int(key - SDLK_0);
    switch (key) {
        case SDLK_ESCAPE: return VK_ESCAPE;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return VK_RETURN;
        case SDLK_BACKSPACE: return VK_BACK;
        case SDLK_TAB: return VK_TAB;
        case SDLK_SPACE: return VK_SPACE;
        default: return 0;
    }
}

int virtualButtonOf(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return VK_LBUTTON;
        case SDL_BUTTON_RIGHT: return VK_RBUTTON;
        case SDL_BUTTON_MIDDLE: return VK_MBUTTON;
        default: return 0;
    }
}

// VK_CONTROL is down while either Ctrl key is. Window thread only.
void noteControlKey(SDL_Keycode key, bool down) {
    static bool leftDown = false;
    static bool rightDown = false;
    if (key == SDLK_LCTRL)
        leftDown = down;
    else if (key == SDLK_RCTRL)
        rightDown = down;
    else
        return;
    keysSetDown(VK_CONTROL, leftDown || rightDown);
}

// Keys that type a character without a text event.
void typeKey(SDL_Keycode key) {
    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: kitconsole::pushInput('\n'); break;
        case SDLK_BACKSPACE: kitconsole::pushInput('\b'); break;
        // Only a line read that asks for it (the address prompt's) takes Tab.
        case SDLK_TAB: kitconsole::pushInput('\t'); break;
        case SDLK_ESCAPE: kitconsole::pushInput(27); break;
        default: break;
    }
}

}  // namespace

void windowHandleInput(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEMOTION: kitSetPointer(event.motion.x, event.motion.y); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            kitSetPointer(event.button.x, event.button.y);
            if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
                kitSetLeftPress(event.button.x, event.button.y);
            }
            const int vk = virtualButtonOf(event.button.button);
            if (vk != 0) keysSetDown(vk, event.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = event.type == SDL_KEYDOWN;
            const int vk = virtualKeyOf(event.key.keysym.sym);
            // An auto-repeat is no new press for the latch, but does type again.
            if (vk != 0 && !(down && event.key.repeat)) keysSetDown(vk, down);
            if (!(down && event.key.repeat)) noteControlKey(event.key.keysym.sym, down);
            if (down) typeKey(event.key.keysym.sym);
            break;
        }
        case SDL_TEXTINPUT:
            // The console is a byte grid of plain characters: other UTF-8 bytes are dropped.
            for (const char* c = event.text.text; *c != '\0'; ++c) {
                const auto byte = static_cast<unsigned char>(*c);
                if (byte >= ' ' && byte < 0x7F) kitconsole::pushInput(*c);
            }
            break;
        default: break;
    }
}

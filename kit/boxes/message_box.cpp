#include "kit/boxes/message_box.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>

#include "kit/boxes/box_host.h"
#include "kit/boxes/box_process.h"
#include "kit/boxes/fallback_box.h"
#include "kit/boxes/win_messagebox.h"

namespace {

struct Records {
    std::mutex mutex;
    std::vector<KitMessageBoxRecord> boxes;
};
// Never destroyed: a box may still be shown while the process ends.
Records& records() {
    static Records* state = new Records;
    return *state;
}

std::atomic<bool> questionAnswer{true};

bool isQuestion(UINT type) { return (type & 0x0F) == MB_YESNO; }

// The kit runs headless (kitBoxesWithoutScreen): no box reaches a screen.
std::atomic<bool> withoutScreen{false};

// SDL's box, whose process (under X a child of ours) ends with the program.
int showSdlBox(const SDL_MessageBoxData& data, int& pressed) {
    const BoxProcessTied tied;
    return SDL_ShowMessageBox(&data, &pressed);
}

// Shows the box on the calling thread: SDL's, else the kit's own, else (no display at all) on
// standard error. With `owned`, the box sits over the host's window, but only on the host's
// thread, which owns that window.
int showNow(bool owned, const char* text, const char* caption, UINT type) {
    const bool question = isQuestion(type);
    const BoxHost* host = kitBoxHost();
    const bool onHost = kitOnBoxHostThread();
    // The dummy driver cannot show a box; without a parent SDL would try the X server anyway.
    if (!withoutScreen) {
        SDL_MessageBoxButtonData buttons[2];
        int buttonCount = 0;
        if (question) {
            buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"};
            buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"};
            buttonCount = 2;
        } else {
            buttons[0] = {
                SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                IDOK, "OK"};
            buttonCount = 1;
        }
        SDL_MessageBoxData data{};
        data.flags = (type & MB_ICONERROR) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
        data.window = owned && onHost ? host->window() : nullptr;
        data.title = caption;
        data.message = text;
        data.numbuttons = buttonCount;
        data.buttons = buttons;
        int pressed = -1;
        if (showSdlBox(data, pressed) == 0) {
            if (question) return pressed == IDYES ? IDYES : IDNO;
            return IDOK;
        }
        // SDL has no box for this display (an X server without core fonts, say): the kit's own.
        std::function<void(const SDL_Event*)> besideBox;
        if (onHost) besideBox = host->besideBox;
        if (showFallbackBox(data.window, caption, text, type, besideBox, pressed)) return pressed;
    }
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    if (question) return questionAnswer ? IDYES : IDNO;
    return IDOK;
}

// Records the box, then shows it on the host's thread when there is one to hand it to.
int showBox(bool owned, const char* text, const char* caption, UINT type) {
    if (text == nullptr) text = "";
    if (caption == nullptr) caption = "";
    {
        std::lock_guard<std::mutex> guard(records().mutex);
        records().boxes.push_back({caption, text, type});
    }
    int result = IDOK;
    auto show = [&] { result = showNow(owned, text, caption, type); };
    const BoxHost* host = kitBoxHost();
    if (host == nullptr || !host->run(show)) show();
    return result;
}

}  // namespace

int kitMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    return showBox(owner != nullptr, text, caption, type);
}

void kitFailAndExit(const char* caption, const char* text) {
    showBox(true, text, caption, MB_OK | MB_ICONERROR);
    std::exit(1);
}

std::vector<KitMessageBoxRecord> kitMessageBoxRecords() {
    std::lock_guard<std::mutex> guard(records().mutex);
    return records().boxes;
}

void kitClearMessageBoxRecords() {
    std::lock_guard<std::mutex> guard(records().mutex);
    records().boxes.clear();
}

void kitSetQuestionAnswer(bool yes) { questionAnswer = yes; }

void kitBoxesWithoutScreen() { withoutScreen = true; }

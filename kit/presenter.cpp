#include "kit/presenter.h"

#include <algorithm>
#include <mutex>

#include "kit/console.h"
#include "kit/image.h"
#include "kit/kit_state.h"
#include "kit/window_thread.h"

namespace {

// The frame slot between the composing thread and the window thread. Lock order: the kit's
// lock, then this mutex, then the console's; the window thread takes only this one to show.
struct FrameSlot {
    std::mutex mutex;
    TxImage frame;
    bool pending = false;
    long count = 0;
};
// Never destroyed: the window thread may still look at it while the process ends.
FrameSlot& slot() {
    static FrameSlot* state = new FrameSlot;
    return *state;
}

}  // namespace

void kitPresentLocked() {
    const TxImage* canvas = kit().canvas;
    if (canvas == nullptr) return;
    bool wake = false;
    {
        FrameSlot& s = slot();
        std::lock_guard<std::mutex> guard(s.mutex);
        s.frame.width = canvas->width;
        s.frame.height = canvas->height;
        s.frame.pixels = canvas->pixels;  // same size every time: no reallocation
        kitconsole::drawOverlay(s.frame);
        wake = !s.pending;
        s.pending = true;
        ++s.count;
    }
    if (wake) windowThreadWake();
}

bool kitShowPendingFrame(
    const std::function<void(const COLORREF* pixels, int width, int height)>& show) {
    FrameSlot& s = slot();
    std::lock_guard<std::mutex> guard(s.mutex);
    if (!s.pending) return false;
    s.pending = false;
    show(s.frame.pixels.data(), s.frame.width, s.frame.height);
    return true;
}

std::vector<COLORREF> kitPresentedFrame() {
    FrameSlot& s = slot();
    std::lock_guard<std::mutex> guard(s.mutex);
    return s.frame.pixels;
}

COLORREF kitPresentedPixel(int x, int y) {
    FrameSlot& s = slot();
    std::lock_guard<std::mutex> guard(s.mutex);
    if (!s.frame.contains(x, y) || s.frame.pixels.empty()) return CLR_INVALID;
    return s.frame.row(y)[x];
}

long kitPresentationCount() {
    FrameSlot& s = slot();
    std::lock_guard<std::mutex> guard(s.mutex);
    return s.count;
}

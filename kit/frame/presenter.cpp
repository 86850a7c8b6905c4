#include "kit/frame/presenter.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "kit/canvas/canvas_damage.h"
#include "kit/canvas/canvas_state.h"
#include "kit/console/console.h"
#include "kit/core/clock.h"
#include "kit/frame/frame_listener.h"

namespace {

// The frame slot between the composing thread and the window thread. Lock order: the kit's
// lock, then this mutex, then the console's; the window thread takes only this one to show.
struct FrameSlot {
    std::mutex mutex;
    bool made = false;
    TxImage frame;
    // What changed in `frame` since the window thread last took it.
    RowSpans changed;
    // What the console over `frame` was drawn from.
    kitconsole::Overlay overlay;
    long count = 0;
    long handedOver = 0;
    long long pixelsHandedOver = 0;
    std::int64_t lastHandOverUs = 0;  // on the kit's clock
    // Scratch, kept to spare allocations: which pixel rows the console covers, and the frame's
    // rows there before they are drawn again.
    std::vector<char> underConsole;
    std::vector<COLORREF> saved;
    // The overlays' versions underConsole was marked for (and whether it marked any row), so a
    // frame with the console unchanged does not look through every cell again.
    bool underKnown = false;
    std::uint64_t underFrom = 0;
    std::uint64_t underTo = 0;
    int underHeight = 0;
    bool underAny = false;
};
// Never destroyed: the window thread may still look at it while the process ends.
FrameSlot& slot() {
    static FrameSlot* state = new FrameSlot;
    return *state;
}

constexpr int kChunk = 16;  // pixels compared at once while looking for the first difference

// Makes to[x0, x1) equal to from[x0, x1), writing only from the first to the last pixel that
// differs, and adds those columns of row y to `changed`. Returns how many pixels it wrote.
int syncRow(const COLORREF* from, COLORREF* to, int x0, int x1, int y, RowSpans& changed) {
    if (x0 >= x1 || std::memcmp(from + x0, to + x0, std::size_t(x1 - x0) * sizeof(COLORREF)) == 0) {
        return 0;
    }
    int first = x0;
    while (first + kChunk <= x1 &&
           std::memcmp(from + first, to + first, kChunk * sizeof(COLORREF)) == 0) {
        first += kChunk;
    }
    while (from[first] == to[first]) ++first;
    int end = x1;
    while (end - kChunk >= first &&
           std::memcmp(from + end - kChunk, to + end - kChunk, kChunk * sizeof(COLORREF)) == 0) {
        end -= kChunk;
    }
    while (from[end - 1] == to[end - 1]) --end;
    std::memcpy(to + first, from + first, std::size_t(end - first) * sizeof(COLORREF));
    changed.addBox(first, y, end, y + 1);
    return end - first;
}

// Marks the pixel rows the console may draw on under either overlay: each drawn console row's
// own pixel rows and one console row above and below. False when there are none.
bool markRowsUnderConsole(const kitconsole::Overlay& a, const kitconsole::Overlay& b, int height,
                          std::vector<char>& under) {
    under.assign(std::size_t(height), 0);
    const int cellHeight = height / kitconsole::kRows;
    if (cellHeight < 1) return false;
    bool any = false;
    for (int r = 0; r < kitconsole::kRows; ++r) {
        if (!a.rowDrawn(r) && !b.rowDrawn(r)) continue;
        const int top = std::max(0, (r - 1) * cellHeight);
        const int bottom = std::min(height, (r + 2) * cellHeight);
        std::fill(under.begin() + top, under.begin() + bottom, char(1));
        any = true;
    }
    return any;
}

// Brings an existing frame up to date; the number of pixels it wrote that differed.
long long updateFrame(FrameSlot& s, const TxImage& canvas, const RowSpans& touched,
                      const kitconsole::Overlay& next) {
    TxImage& frame = s.frame;
    const int width = frame.width;
    long long written = 0;
    if (!s.underKnown || s.underFrom != s.overlay.version || s.underTo != next.version ||
        s.underHeight != frame.height) {
        s.underAny = markRowsUnderConsole(s.overlay, next, frame.height, s.underConsole);
        s.underKnown = true;
        s.underFrom = s.overlay.version;
        s.underTo = next.version;
        s.underHeight = frame.height;
    }
    const bool console = s.underAny;
    // Rows only the canvas decides: copy what differs where it was touched, span by span, so
    // the columns between two touched places on the same rows are neither compared nor copied.
    for (int y = touched.top(); y < touched.bottom(); ++y) {
        const int spanCount = touched.spanCount(y);
        if (spanCount == 0 || s.underConsole[std::size_t(y)]) continue;
        const RowSpan* spans = touched.spans(y);
        for (int i = 0; i < spanCount; ++i) {
            written += syncRow(canvas.row(y), frame.row(y), spans[i].x0, spans[i].x1, y, s.changed);
        }
    }
    if (!console) return written;
    // Rows under the console: the canvas row again with the console over it, compared with what
    // the window was given.
    s.saved.resize(frame.pixels.size());
    const std::size_t rowBytes = std::size_t(width) * sizeof(COLORREF);
    for (int y = 0; y < frame.height; ++y) {
        if (!s.underConsole[std::size_t(y)]) continue;
        std::memcpy(s.saved.data() + std::size_t(y) * std::size_t(width), frame.row(y), rowBytes);
        std::memcpy(frame.row(y), canvas.row(y), rowBytes);
    }
    kitconsole::drawOverlay(frame, next);
    for (int y = 0; y < frame.height; ++y) {
        if (!s.underConsole[std::size_t(y)]) continue;
        // The saved row is what the window has; bring it to the new row and note what differed.
        COLORREF* before = s.saved.data() + std::size_t(y) * std::size_t(width);
        written += syncRow(frame.row(y), before, 0, width, y, s.changed);
    }
    return written;
}

}  // namespace

void kitPresentLocked() {
    const TxImage* canvas = canvasState().canvas;
    if (canvas == nullptr) return;
    RowSpans& touched = kitCanvasDamage();
    const std::uint64_t consoleVersion = kitconsole::version();
    bool wake = false;
    {
        FrameSlot& s = slot();
        std::lock_guard<std::mutex> guard(s.mutex);
        ++s.count;
        if (s.made && touched.empty() && consoleVersion == s.overlay.version) return;
        long long written = 0;
        if (!s.made || s.frame.width != canvas->width || s.frame.height != canvas->height) {
            s.frame = *canvas;
            s.overlay = kitconsole::overlay();
            kitconsole::drawOverlay(s.frame, s.overlay);
            s.changed.reset(canvas->width, canvas->height);
            s.changed.addAll();
            s.made = true;
            written = (long long)canvas->width * canvas->height;
        } else {
            const kitconsole::Overlay next =
                consoleVersion == s.overlay.version ? s.overlay : kitconsole::overlay();
            written = updateFrame(s, *canvas, touched, next);
            s.overlay = next;
        }
        if (written > 0) {
            ++s.handedOver;
            s.pixelsHandedOver += written;
            s.lastHandOverUs = kitclock::nowUs();
            wake = true;
        }
    }
    touched.clear();
    if (wake) kitTellFrameHandedOver();
}

bool kitShowPendingFrame(
    const std::function<void(const TxImage& frame, const RowSpans& changed)>& show) {
    FrameSlot& s = slot();
    std::lock_guard<std::mutex> guard(s.mutex);
    if (!s.made || s.changed.empty()) return false;
    show(s.frame, s.changed);
    s.changed.clear();
    return true;
}

void kitShowWholeFrame(const std::function<void(const TxImage& frame)>& show) {
    FrameSlot& s = slot();
    std::lock_guard<std::mutex> guard(s.mutex);
    if (!s.made) return;
    show(s.frame);
    s.changed.clear();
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

long kitFramesHandedOver() {
    FrameSlot& s = slot();
    std::lock_guard<std::mutex> guard(s.mutex);
    return s.handedOver;
}

std::int64_t kitLastHandOverUs() {
    FrameSlot& s = slot();
    std::lock_guard<std::mutex> guard(s.mutex);
    return s.lastHandOverUs;
}

long long kitPixelsHandedOver() {
    FrameSlot& s = slot();
    std::lock_guard<std::mutex> guard(s.mutex);
    return s.pixelsHandedOver;
}

TxImage kitPresentFrameInFull() {
    TxImage frame;
    if (canvasState().canvas == nullptr) return frame;
    frame = *canvasState().canvas;
    kitconsole::drawOverlay(frame);
    return frame;
}

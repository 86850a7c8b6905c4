// What one frame of a screen costs in the kit, each figure next to a plain memset or memcpy of
// the same bytes (on the kit's own canvas and pane memory, written directly), measured in the
// same run, as its baseline:
//   - txClear of the 800 x 600 canvas            vs  memset of 800 x 600 pixels
//   - txBitBlt of a 400 x 500 pane block         vs  memcpy of 400 x 500 pixels (one block, and
//                                                    row by row with the canvas's stride)
//   - presenting: a raise and release with       vs  memcpy of 800 x 600 pixels
//     nothing drawn; the whole canvas changed;
//     the whole canvas touched but unchanged
//   - the short texts of a frame (txTextOut)     vs  memset of the pixels of their boxes
//   - a brush dot and a ring (txEllipse), the two separators (txLine), the bottom bar
//     (txRectangle): figures only
//   - one whole shared canvas frame without the  vs  memcpy of the bytes a frame changes, and
//     network (composition alone, presented,         of a whole canvas, and the same frame
//     after 100 000 dots, huge radii), drawn         drawn whole by the plain steps
//     where it changed, as the screen draws
//   - shared canvas frames repainting ever       vs  memcpy of the bytes each of them changes
//     larger dots
//   - setting a clip region of eight boxes; three vs  three kit calls that draw nothing
//     operations that miss the region
// The kit runs headless on the virtual clock, so the release's frame pacing never sleeps.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "app/canvas_frame.h"
#include "app/pointer_cursor.h"
#include "kit/raster/image.h"
#include "kit/testing/tx_test.h"
#include "kit/tx.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr std::size_t kCanvasBytes = std::size_t(kWidth) * kHeight * sizeof(COLORREF);
constexpr int kBlockW = 400;
constexpr int kBlockH = 500;
constexpr std::size_t kBlockBytes = std::size_t(kBlockW) * kBlockH * sizeof(COLORREF);

// Composition happens under a raised redraw lock, as the screens do it, so the window thread's
// 10 ms presentations do not take the kit's lock in the middle of a measurement.
struct Composing {
    Composing() { txRaiseRedrawLock(); }
    ~Composing() { txReleaseRedrawLock(); }
};

void BM_TxClear(benchmark::State& state) {
    Composing composing;
    txSetFillColor(0x000000);
    for (auto _ : state) {
        txClear();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kCanvasBytes));
}
BENCHMARK(BM_TxClear);

void BM_BaselineMemsetCanvas(benchmark::State& state) {
    Composing composing;
    COLORREF* canvas = txDC()->pixels.data();
    for (auto _ : state) {
        std::memset(canvas, 0, kCanvasBytes);
        benchmark::DoNotOptimize(canvas);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kCanvasBytes));
}
BENCHMARK(BM_BaselineMemsetCanvas);

void BM_TxBitBlt400x500(benchmark::State& state) {
    Composing composing;
    HDC pane = txCreateCompatibleDC(401, 501);
    for (auto _ : state) {
        // The friend pane shown at (401, 0), as the shared canvas does every frame.
        benchmark::DoNotOptimize(txBitBlt(txDC(), 401, 0, kBlockW, kBlockH, pane, 0, 0));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBlockBytes));
    txDeleteDC(pane);
}
BENCHMARK(BM_TxBitBlt400x500);

void BM_BaselineMemcpyBlock(benchmark::State& state) {
    // The same number of bytes in one piece, from a pane's pixels to the canvas's.
    Composing composing;
    HDC pane = txCreateCompatibleDC(401, 501);
    COLORREF* canvas = txDC()->pixels.data();
    for (auto _ : state) {
        std::memcpy(canvas, pane->pixels.data(), kBlockBytes);
        benchmark::DoNotOptimize(canvas);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBlockBytes));
    txDeleteDC(pane);
}
BENCHMARK(BM_BaselineMemcpyBlock);

void BM_BaselineMemcpyBlockRows(benchmark::State& state) {
    // The same block from a pane to the canvas, a row at a time, as the kit must copy it.
    Composing composing;
    HDC pane = txCreateCompatibleDC(401, 501);
    COLORREF* canvas = txDC()->pixels.data();
    const COLORREF* from = pane->pixels.data();
    for (auto _ : state) {
        for (int y = 0; y < kBlockH; ++y) {
            std::memcpy(canvas + std::size_t(y) * kWidth + 401, from + std::size_t(y) * 401,
                        kBlockW * sizeof(COLORREF));
        }
        benchmark::DoNotOptimize(canvas);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBlockBytes));
    txDeleteDC(pane);
}
BENCHMARK(BM_BaselineMemcpyBlockRows);

void BM_PresentNothingChanged(benchmark::State& state) {
    // Nothing drawn between presentations: the window already shows the canvas.
    for (auto _ : state) {
        txRaiseRedrawLock();    // 0 -> 1
        txReleaseRedrawLock();  // 1 -> 0 (paced on the virtual clock: no sleep)
    }
}
BENCHMARK(BM_PresentNothingChanged);

// The fixed cost of a presentation that hands the window something: one pixel differs.
void BM_PresentOnePixelChanged(benchmark::State& state) {
    int round = 0;
    for (auto _ : state) {
        txRaiseRedrawLock();
        txSetColor(CLR_INVALID);
        txSetFillColor(++round % 2 ? 0x102030 : 0x302010);
        txRectangle(100, 100, 101, 101);
        txReleaseRedrawLock();
    }
}
BENCHMARK(BM_PresentOnePixelChanged);

// Frames handed to a window thread that sleeps, as the program's are: they come 10 ms apart.
// Back to back, the thread is still taking the frame before when the next comes, and the two
// contend for the frame slot. Each frame is timed alone; the pause before it is not, and a
// fixed count of frames keeps the pauses from making a run last minutes.
template <typename Frame>
void timeFramesApart(benchmark::State& state, Frame frame) {
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        const Clock::time_point start = Clock::now();
        frame();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

void BM_PresentOnePixelChangedApart(benchmark::State& state) {
    int round = 0;
    timeFramesApart(state, [&] {
        txRaiseRedrawLock();
        txSetColor(CLR_INVALID);
        txSetFillColor(++round % 2 ? 0x102030 : 0x302010);
        txRectangle(100, 100, 101, 101);
        txReleaseRedrawLock();
    });
}
BENCHMARK(BM_PresentOnePixelChangedApart)->UseManualTime()->Iterations(2000);

void BM_PresentWholeCanvasChanged(benchmark::State& state) {
    // The worst case: every pixel differs from the frame shown before (compare, then copy).
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        txRaiseRedrawLock();
        txSetFillColor(++round % 2 ? 0x102030 : 0x302010);
        txClear();
        // Frames come 10 ms apart: the window thread's copy of the frame before is done by
        // now, as it is in the program, instead of holding the frame slot while this one waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        state.ResumeTiming();
        txReleaseRedrawLock();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kCanvasBytes));
}
BENCHMARK(BM_PresentWholeCanvasChanged);

void BM_PresentWholeCanvasTouchedNothingChanged(benchmark::State& state) {
    // The canvas cleared to what it already holds: all of it compared, nothing copied.
    txSetFillColor(0x000000);
    for (auto _ : state) {
        state.PauseTiming();
        txRaiseRedrawLock();
        txClear();
        state.ResumeTiming();
        txReleaseRedrawLock();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kCanvasBytes));
}
BENCHMARK(BM_PresentWholeCanvasTouchedNothingChanged);

void BM_BaselineMemcpyCanvas(benchmark::State& state) {
    // The canvas into a frame of its size, as a presentation copies it.
    const COLORREF* canvas = txDC()->pixels.data();
    std::vector<COLORREF> frame(std::size_t(kWidth) * kHeight, 0);
    for (auto _ : state) {
        std::memcpy(frame.data(), canvas, kCanvasBytes);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kCanvasBytes));
}
BENCHMARK(BM_BaselineMemcpyCanvas);

void BM_BaselineMemcpyCanvasTwice(benchmark::State& state) {
    const COLORREF* canvas = txDC()->pixels.data();
    std::vector<COLORREF> frame(std::size_t(kWidth) * kHeight, 0);
    for (auto _ : state) {
        std::memcpy(frame.data(), canvas, kCanvasBytes);
        benchmark::ClobberMemory();
        std::memcpy(frame.data(), canvas, kCanvasBytes);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 2 * std::int64_t(kCanvasBytes));
}
BENCHMARK(BM_BaselineMemcpyCanvasTwice);

// The texts of a shared canvas frame: the two headings and the three button captions.
struct FrameText {
    const char* text;
    int height;
    int x, y;
};
const FrameText kTexts[] = {
    {"You", 22, 185, 10}, {"Your  friend", 22, 550, 10}, {"Exit", 15, 735, 540},
    {"+", 15, 670, 515},  {"-", 15, 670, 565},
};

void BM_TxTextOutFrameTexts(benchmark::State& state) {
    Composing composing;
    txSetColor(0x96C864);
    for (auto _ : state) {
        for (const FrameText& t : kTexts) {
            txSelectFont("Arial", t.height, 0, 0, false, false, false);
            txTextOut(t.x, t.y, t.text);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TxTextOutFrameTexts);

void BM_BaselineMemsetTextBoxes(benchmark::State& state) {
    // Each text's box (txGetTextExtent) set a row at a time on the canvas.
    struct Box {
        int x, y, w, h;
    };
    std::vector<Box> boxes;
    for (const FrameText& t : kTexts) {
        txSelectFont("Arial", t.height, 0, 0, false, false, false);
        const SIZE size = txGetTextExtent(t.text);
        boxes.push_back({t.x, t.y, int(size.cx), int(size.cy)});
    }
    Composing composing;
    COLORREF* canvas = txDC()->pixels.data();
    std::int64_t bytes = 0;
    for (const Box& b : boxes) {
        bytes += std::int64_t(b.w) * b.h * std::int64_t(sizeof(COLORREF));
    }
    for (auto _ : state) {
        for (const Box& b : boxes) {
            for (int y = b.y; y < b.y + b.h && y < kHeight; ++y) {
                const int w = b.x + b.w <= kWidth ? b.w : kWidth - b.x;
                std::memset(canvas + std::size_t(y) * kWidth + std::size_t(b.x), 0,
                            std::size_t(w) * sizeof(COLORREF));
            }
        }
        benchmark::DoNotOptimize(canvas);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
    state.counters["box_bytes"] = double(bytes);
}
BENCHMARK(BM_BaselineMemsetTextBoxes);

void BM_TxEllipseDotAndRing(benchmark::State& state) {
    Composing composing;
    const double r = double(state.range(0));
    for (auto _ : state) {
        txSetColor(0x0000FF);
        txSetFillColor(0x0000FF);
        txEllipse(120 - r, 200 - r, 120 + r, 200 + r);  // the dot
        txSetFillColor(CLR_INVALID);
        txEllipse(120 - r, 200 - r, 120 + r, 200 + r);  // the brush outline
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TxEllipseDotAndRing)->Arg(1)->Arg(20)->Arg(1000000000);

void BM_TxSeparatorsAndBottomBar(benchmark::State& state) {
    Composing composing;
    for (auto _ : state) {
        txSetColor(0x96C864);
        txLine(kWidth / 2, 0, kWidth / 2, kHeight - 100);
        txLine(0, kHeight - 100, kWidth, kHeight - 100);
        txSetColor(0x000000);
        txSetFillColor(0x000000);
        txRectangle(0, kHeight - 99, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TxSeparatorsAndBottomBar);

// One whole frame of the shared canvas screen as the kit sees it (no network), drawn by the
// screen's own code (app/canvas_frame.h): both users draw, their pointers move a pixel a frame
// (so each frame changes a little, as when someone draws), the pointer images and ring follow.
// Arguments:
//   present      1: each frame raises and releases the redraw lock, as the screen does;
//                0: composition only, under a lock held throughout
//   path         0: drawn whole by the plain steps (drawCanvasFrame), the reference the screen
//                   is checked against;
//                1: as the screen draws: inside the frame's damage boxes, each pixel about
//                   once (drawCanvasFrameWithinDamage);
//                2: the same way on the whole canvas every frame (a whole frame drawn so);
//                3: the plain steps clipped to the damage boxes (as the screen drew before)
//   own, peer    the radius of the own and the friend's dot: 0 is 5 pixels, n is 10^n
//   dots         dots drawn into both panes before the frames (a frame never replays them)
//   still        1: nobody moves or draws, so nothing changes: the frame's fixed overhead;
//                2: nobody moves or draws, but the brush ring changes colour every frame: the
//                   least a frame that changes anything draws (one small box of damage, some
//                   thirty pixels that differ), its steps and presentation a fixed part of
//                   every drawing frame
//   recolour     1: both brushes change colour every frame, so a huge one changes its whole pane
//                   (0: a huge brush held in one colour leaves its pane as it was)
// Counter handed_bytes: bytes per frame the presentations copied and handed to the window.
enum class FramePath { PlainWhole, WithinDamage, WithinDamageWhole, PlainClipped };

struct FrameArgs {
    bool present;
    FramePath path;
    float ownRadius;
    float peerRadius;
    int dots;
    int still;
    bool recolour;
};

FrameArgs frameArgs(const benchmark::State& state) {
    auto radius = [](std::int64_t code) {
        return code == 0 ? 5.0f : float(std::pow(10.0, double(code)));
    };
    return {state.range(0) != 0,    FramePath(state.range(1)), radius(state.range(2)),
            radius(state.range(3)), int(state.range(4)),       int(state.range(5)),
            state.range(6) != 0};
}

struct FrameScene {
    HDC ownPane = txCreateCompatibleDC(401, 501);
    HDC friendPane = txCreateCompatibleDC(401, 501);
    CanvasButtons buttons;
    CanvasScene shown;
    bool anyShown = false;
    int step = 0;
    int ringFlips = 0;

    explicit FrameScene(int dots) {
        pointerCursorImage = txCreateCompatibleDC(11, 11);
        for (int y = 0; y < 11; ++y) {
            for (int x = 0; x <= y; ++x) pointerCursorImage->row(y)[x] = 0x00FFFFFF;
        }
        Composing composing;
        txSetFillColor(0x000000);
        txClear();
        for (int i = 0; i < dots; ++i) {
            const double x = 5 + (i * 37) % 390;
            const double y = 5 + (i * 53) % 490;
            txSetColor(COLORREF(i * 2654435761u) & 0xFFFFFF);
            txSetFillColor(COLORREF(i * 2654435761u) & 0xFFFFFF);
            txEllipse(x - 3, y - 3, x + 3, y + 3);
        }
        txBitBlt(ownPane, 0, 0, 401, 501, txDC(), 0, 0);
        txBitBlt(friendPane, 0, 0, 401, 501, txDC(), 0, 0);
    }
    ~FrameScene() {
        txDeleteDC(pointerCursorImage);
        pointerCursorImage = nullptr;
        txDeleteDC(friendPane);
        txDeleteDC(ownPane);
    }

    void frame(const FrameArgs& a) {
        const int x = 50 + step % 300;
        const int y = 100 + (step / 300) % 300;
        if (a.still == 0) ++step;
        CanvasScene now;
        now.ownBefore = shown.ownNow;
        const bool odd = a.recolour && step % 2 == 1;
        now.ownNow = StrokeState{a.still == 0, x, y, odd ? 0x0000FFu : 0xFFFFFFu, a.ownRadius};
        now.friendBefore = shown.friendNow;
        now.friendNow = StrokeState{a.still == 0, x, y, odd ? 0xFF0000u : 0x00FF00u, a.peerRadius};
        now.friendPointerX = x;
        now.friendPointerY = y;
        now.pointerX = x;
        now.pointerY = y;
        now.ownPointerImage = true;
        now.ringColor = a.still == 2 && (ringFlips++ % 2 == 1) ? 0x00FFFF : 0xFFFFFF;
        now.ringRadius = 5.0f;
        if (a.present) txRaiseRedrawLock();
        TxBox boxes[canvasDamageCapacity];
        const bool whole =
            !anyShown || a.path == FramePath::PlainWhole || a.path == FramePath::WithinDamageWhole;
        const int count = whole ? 0 : canvasFrameDamage(&shown, now, buttons, boxes);
        if (a.path == FramePath::WithinDamage || a.path == FramePath::WithinDamageWhole) {
            drawCanvasFrameWithinDamage(now, ownPane, friendPane, buttons, whole ? nullptr : boxes,
                                        count);
        } else if (whole) {
            drawCanvasFrame(now, ownPane, friendPane, buttons);
        } else {
            txClipCanvas(boxes, count);
            drawCanvasFrame(now, ownPane, friendPane, buttons);
            txUnclipCanvas();
        }
        shown = now;
        anyShown = true;
        if (a.present) txReleaseRedrawLock();
    }
};

void BM_SharedCanvasFrame(benchmark::State& state) {
    const FrameArgs a = frameArgs(state);
    FrameScene scene(a.dots);
    if (!a.present) txRaiseRedrawLock();
    for (int i = 0; i < 3; ++i) scene.frame(a);
    const long long pixelsBefore = txtest::pixelsHandedOver();
    for (auto _ : state) scene.frame(a);
    // The bytes the presentations copied and handed over: from the first to the last changed
    // pixel of each row, so a little more than the pixels that really changed.
    state.counters["handed_bytes"] = double(txtest::pixelsHandedOver() - pixelsBefore) *
                                     sizeof(COLORREF) / double(state.iterations());
    if (!a.present) txReleaseRedrawLock();
}
BENCHMARK(BM_SharedCanvasFrame)
    ->ArgNames({"present", "path", "own", "peer", "dots", "still", "recolour"})
    ->Args({0, 0, 0, 0, 0, 0, 0})
    ->Args({0, 2, 0, 0, 0, 0, 0})
    ->Args({0, 1, 0, 0, 0, 0, 0})
    ->Args({0, 3, 0, 0, 0, 0, 0})
    ->Args({1, 0, 0, 0, 0, 0, 0})
    ->Args({1, 2, 0, 0, 0, 0, 0})
    ->Args({1, 1, 0, 0, 0, 0, 0})
    ->Args({1, 3, 0, 0, 0, 0, 0})
    ->Args({1, 1, 0, 0, 0, 1, 0})
    ->Args({1, 3, 0, 0, 0, 1, 0})
    ->Args({1, 1, 0, 0, 0, 2, 0})
    ->Args({1, 1, 0, 0, 100000, 0, 0})
    ->Args({1, 3, 0, 0, 100000, 0, 0})
    ->Args({0, 0, 9, 38, 0, 0, 0})
    ->Args({0, 1, 9, 38, 0, 0, 0})
    ->Args({1, 0, 9, 38, 0, 0, 0})
    ->Args({1, 1, 9, 38, 0, 0, 0})
    ->Args({1, 3, 9, 38, 0, 0, 0})
    ->Args({0, 0, 9, 38, 0, 0, 1})
    ->Args({0, 1, 9, 38, 0, 0, 1})
    ->Args({1, 0, 9, 38, 0, 0, 1})
    ->Args({1, 1, 9, 38, 0, 0, 1})
    ->Args({1, 3, 9, 38, 0, 0, 1});

// A region of eight boxes made disjoint (the overlapping boxes of a busy frame).
void BM_TxClipCanvasEightBoxes(benchmark::State& state) {
    Composing composing;
    const TxBox boxes[] = {{10, 10, 60, 60},     {40, 40, 90, 90},    {410, 10, 460, 60},
                           {440, 40, 490, 90},   {0, 500, 400, 600},  {650, 500, 720, 530},
                           {650, 550, 720, 580}, {300, 200, 520, 260}};
    for (auto _ : state) {
        txClipCanvas(boxes, 8);
        benchmark::ClobberMemory();
    }
    txUnclipCanvas();
}
BENCHMARK(BM_TxClipCanvasEightBoxes);

// An operation whose shape misses the region (a rectangle, the separators' line, a text), next
// to the same operations on a region they meet in one small box and to a kit call that draws
// nothing at all (txGetPixel off the canvas: the ready check and the kit's lock).
void BM_TxOperationsMissingTheRegion(benchmark::State& state) {
    Composing composing;
    const TxBox boxes[] = {{10, 10, 60, 60}, {410, 10, 460, 60}};
    const double shift = state.range(0) != 0 ? 0 : 300;  // 1: the shapes meet the first box
    txClipCanvas(boxes, 2);
    txSetColor(0x96C864);
    txSetFillColor(0x102030);
    txSelectFont("Arial", 15, 0, 0, false, false, false);
    for (auto _ : state) {
        txRectangle(20 + shift, 20 + shift, 40 + shift, 40 + shift);
        txLine(30 + shift, 0, 30 + shift, 500);
        txTextOut(20 + shift, 20 + shift, "Exit");
        benchmark::ClobberMemory();
    }
    txUnclipCanvas();
}
BENCHMARK(BM_TxOperationsMissingTheRegion)->ArgName("meets")->Arg(0)->Arg(1);

void BM_BaselineThreeKitCallsDrawingNothing(benchmark::State& state) {
    Composing composing;
    for (auto _ : state) {
        benchmark::DoNotOptimize(txGetPixel(-1, -1));
        benchmark::DoNotOptimize(txGetPixel(-1, -1));
        benchmark::DoNotOptimize(txGetPixel(-1, -1));
    }
}
BENCHMARK(BM_BaselineThreeKitCallsDrawingNothing);

// The memory floor of a drawing frame: a memcpy of as many bytes as a presented frame of the
// scene above changes (measured before the benchmarks run), from the canvas into a frame.
void BM_BaselineMemcpyChangedBytes(benchmark::State& state) {
    const std::size_t bytes = std::size_t(state.range(0));
    const COLORREF* canvas = txDC()->pixels.data();
    std::vector<COLORREF> frame(std::size_t(kWidth) * kHeight, 0);
    for (auto _ : state) {
        std::memcpy(frame.data(), canvas, bytes);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}

// The presented frame as the screen draws it, 5-pixel brushes held in one colour; `still` as
// for BM_SharedCanvasFrame: 0 both users draw, 2 only the ring.
FrameArgs drawingFrameArgs(int still = 0) {
    return {true, FramePath::WithinDamage, 5.0f, 5.0f, 0, still, false};
}

// That frame with the window thread asleep when it comes (see timeFramesApart).
void BM_SharedCanvasFrameApart(benchmark::State& state) {
    const FrameArgs a = drawingFrameArgs(int(state.range(0)));
    FrameScene scene(0);
    for (int i = 0; i < 3; ++i) scene.frame(a);
    timeFramesApart(state, [&] { scene.frame(a); });
}
BENCHMARK(BM_SharedCanvasFrameApart)
    ->ArgName("still")
    ->Arg(0)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(2000);

// Frames that change more and more: both users draw with brushes of `radius` pixels that
// change colour every frame, so each frame repaints both dots whole. Beside
// BM_BaselineMemcpyChangedBytes of the bytes each changes (registered in main), they show what
// a frame's cost grows by for each byte it changes.
FrameArgs changingFrameArgs(int radius) {
    return {true, FramePath::WithinDamage, float(radius), float(radius), 0, 0, true};
}

void BM_SharedCanvasFrameChanging(benchmark::State& state) {
    const FrameArgs a = changingFrameArgs(int(state.range(0)));
    FrameScene scene(0);
    for (int i = 0; i < 3; ++i) scene.frame(a);
    for (auto _ : state) scene.frame(a);
}

// Bytes whose pixels really differ from one presented frame of the scene to the next, on
// average over a few hundred frames.
std::int64_t changedBytesPerFrame(const FrameArgs& a = drawingFrameArgs()) {
    FrameScene scene(0);
    for (int i = 0; i < 3; ++i) scene.frame(a);
    constexpr int frames = 300;
    std::int64_t changed = 0;
    std::vector<COLORREF> last = txtest::presentedFrame();
    for (int i = 0; i < frames; ++i) {
        scene.frame(a);
        const std::vector<COLORREF> next = txtest::presentedFrame();
        for (std::size_t k = 0; k < next.size(); ++k) changed += next[k] != last[k] ? 1 : 0;
        last = next;
    }
    return changed * std::int64_t(sizeof(COLORREF)) / frames;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    txtest::useHeadless();
    txtest::useVirtualClock(true);
    txCreateWindow(false, kWidth, kHeight);
    benchmark::RegisterBenchmark("BM_BaselineMemcpyChangedBytes", BM_BaselineMemcpyChangedBytes)
        ->Arg(changedBytesPerFrame());
    for (const int radius : {5, 20, 50, 100, 150}) {
        benchmark::RegisterBenchmark("BM_SharedCanvasFrameChanging", BM_SharedCanvasFrameChanging)
            ->ArgName("radius")
            ->Arg(radius);
        benchmark::RegisterBenchmark("BM_BaselineMemcpyChangedBytes", BM_BaselineMemcpyChangedBytes)
            ->Arg(changedBytesPerFrame(changingFrameArgs(radius)));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

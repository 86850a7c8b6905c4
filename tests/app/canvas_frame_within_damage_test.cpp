// The frame drawn only within its damage, each pixel about once (drawCanvasFrameWithinDamage),
// against the plain steps (drawCanvasFrame) clipped to the same damage: random scenes on a canvas
// and panes of noise (so a pixel either way forgets to write shows), hostile strokes on both sides
// (centres at +-2e9 and near the kit's hold, radii of 1e38, NaN, inf, negative, ones that cover a
// pane whole or only just fail to), pointer images over every edge, random damage (none, the whole
// canvas, boxes on the separators and the bar, and the damage the screen would compute). Canvas,
// both panes and the colours and font left afterwards must all agree. And random sequences of
// frames drawn inside the damage canvasFrameDamage gives, against the same frames drawn whole by
// the plain steps, with brushes no screen could send (an own radius of 1e9) held still and moving,
// and frames with none or several of the friend's states.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/canvas_frame.h"
#include "app/pointer_cursor.h"
#include "kit/raster/image.h"
#include "kit/tx.h"

namespace {

constexpr int canvasW = 800;
constexpr int canvasH = 600;

struct Noise {
    std::uint32_t state;
    COLORREF next() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) & 0xFFFFFFu;
    }
};

void fillWithNoise(HDC image, std::uint32_t seed) {
    Noise noise{seed};
    for (COLORREF& pixel : image->pixels) pixel = noise.next();
}

// Where two pictures first differ, for the failure message.
std::string firstDifference(const std::vector<COLORREF>& expected,
                            const std::vector<COLORREF>& actual, int width) {
    std::size_t count = 0, first = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (expected[i] != actual[i] && count++ == 0) first = i;
    if (count == 0) return "";
    char text[160];
    std::snprintf(text, sizeof text, "%zu pixels differ, first at (%d, %d): %06X expected, %06X",
                  count, int(first % std::size_t(width)), int(first / std::size_t(width)),
                  expected[first], actual[first]);
    return text;
}

class SceneMaker {
public:
    explicit SceneMaker(unsigned seed) : random_(seed) {}

    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
    COLORREF colour() { return COLORREF(between(0, 0xFFFFFF)); }

    // Mostly on and around the canvas, often on the lines where the areas meet, now and then
    // hostile.
    int coordinate(int extent, const std::vector<int>& edges) {
        if (chance(0.35))
            return edges[std::size_t(between(0, int(edges.size()) - 1))] + between(-3, 3);
        if (chance(0.06)) {
            const int far[] = {2000000000, -2000000000, 16777216, -16777216, 16777000, 1 << 20};
            return far[between(0, 5)] + between(-2, 2);
        }
        return between(-60, extent + 60);
    }

    float radius() {
        const float radii[] = {0.0f,  0.3f,     0.5f,      1.0f,    1.5f,        3.5f,  12.0f,
                               60.0f, 200.0f,   333.3f,    1e9f,    1e38f,       -7.0f, -1e38f,
                               NAN,   INFINITY, -INFINITY, 1.99e9f, 16777216.0f, 700.0f};
        return radii[between(0, int(std::size(radii)) - 1)];
    }

    // A side's states before and now; joined about half the time.
    void stroke(StrokeState& before, StrokeState& now, const std::vector<int>& xEdges) {
        const std::vector<int> yEdges{0, 499, 500, 501, 600};
        now = StrokeState{chance(0.75), coordinate(canvasW, xEdges), coordinate(canvasH, yEdges),
                          colour(), radius()};
        before = now;
        before.down = chance(0.7);
        if (chance(0.8)) {
            before.x = now.x + between(-150, 150);
            before.y = now.y + between(-150, 150);
        } else {
            before.x = coordinate(canvasW, xEdges);
            before.y = coordinate(canvasH, yEdges);
        }
        if (chance(0.15)) before.color = colour();
        if (chance(0.15)) before.radius = radius();
    }

    // A dot that only just covers, or only just fails to cover, the area where a pane is shown
    // (canvas pixels [x0, x1) x [0, y1)): its radius within a few pixels of the farthest corner.
    void nearlyCovering(StrokeState& before, StrokeState& now, int x0, int x1, int y1,
                        int offsetX) {
        const int x = between(x0 + 100, x1 - 100);
        const int y = between(100, y1 - 100);
        double farthest = 0;
        for (double cx : {x0 + 0.5, x1 - 0.5})
            for (double cy : {0.5, y1 - 0.5})
                farthest = std::fmax(farthest, std::hypot(cx - x, cy - y));
        const double slack = std::uniform_real_distribution<double>(-2, 3)(random_);
        now = StrokeState{true, x - offsetX, y, colour(), float(farthest + slack)};
        before = now;
        before.down = false;
    }

    CanvasScene scene(const CanvasNotice* notice) {
        CanvasScene s;
        stroke(s.ownBefore, s.ownNow, {0, 399, 400, 401, 800});
        // The friend's x is placed at W / 2 + x: its pane's edges are at -400, -1, 0, 1, 400.
        stroke(s.friendBefore, s.friendNow, {-400, -1, 0, 1, 400});
        if (chance(0.1)) nearlyCovering(s.ownBefore, s.ownNow, 0, 399, 499, 0);
        if (chance(0.1)) nearlyCovering(s.friendBefore, s.friendNow, 401, 800, 500, 400);
        s.friendPointerX = coordinate(400, {-400, -11, -1, 0, 1, 389, 400});
        s.friendPointerY = coordinate(canvasH, {-11, 0, 489, 499, 500, 600});
        s.pointerX = coordinate(canvasW, {-11, 0, 389, 399, 400, 401, 800});
        s.pointerY = coordinate(canvasH, {-11, 0, 489, 499, 500, 600});
        s.ownPointerImage = chance(0.5);
        s.ringColor = colour();
        const float rings[] = {0.5f, 1.0f, 5.0f, 20.5f, 200.0f};
        s.ringRadius = rings[between(0, 4)];
        for (bool& h : s.hover) h = chance(0.3);
        s.notice = chance(0.3) ? notice : nullptr;
        return s;
    }

    // Boxes of damage, many on the separators, the panes' last row and the bar's top.
    int damage(const CanvasScene& now, const CanvasButtons& buttons, TxBox* boxes, bool& whole) {
        whole = false;
        if (chance(0.2)) {
            whole = true;
            return 0;
        }
        if (chance(0.05)) return 0;
        if (chance(0.3)) {
            // What the screen would clip this frame to, after another scene.
            const CanvasScene before = scene(now.notice);
            return canvasFrameDamage(&before, now, buttons, boxes);
        }
        const int count = between(1, canvasDamageCapacity);
        for (int i = 0; i < count; ++i) {
            const double x = chance(0.4) ? 397 + between(0, 5) : between(-20, 820);
            const double y = chance(0.4) ? 497 + between(0, 5) : between(-20, 620);
            boxes[i] = TxBox{x - between(0, 250), y - between(0, 250), x + between(1, 250),
                             y + between(1, 250)};
        }
        return count;
    }

private:
    std::mt19937 random_;
};

class CanvasFrameWithinDamageTest : public ::testing::Test {
protected:
    void SetUp() override {
        txRaiseRedrawLock();  // the window thread leaves the canvas alone while the test writes it
        pointerImage = txCreateCompatibleDC(11, 11);
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x <= y; ++x)
                pointerImage->pixels[std::size_t(y) * 11 + std::size_t(x)] = 0x10E0F0;
        for (HDC& pane : panes) pane = txCreateCompatibleDC(canvasW / 2 + 1, canvasH - 99);
        noise = txCreateCompatibleDC(canvasW, canvasH);
    }
    void TearDown() override {
        pointerCursorImage = nullptr;
        for (HDC pane : panes) txDeleteDC(pane);
        txDeleteDC(noise);
        txDeleteDC(pointerImage);
        txUnclipCanvas();
        txSetFillColor(0x000000);
        txClear();
        txReleaseRedrawLock();
    }

    struct Outcome {
        std::vector<COLORREF> canvas, ownPane, friendPane;
        COLORREF outline = 0, fill = 0;
        SIZE probe{};
    };

    static Outcome outcome(HDC ownPane, HDC friendPane) {
        Outcome o{txDC()->pixels, ownPane->pixels,  friendPane->pixels,
                  txGetColor(),   txGetFillColor(), txGetTextExtent("Probe 123")};
        return o;
    }

    // The canvas and all four panes set to the same noise, and the colours and font to others
    // than any frame leaves.
    void startFrom(std::uint32_t seed) {
        fillWithNoise(noise, seed);
        txUnclipCanvas();
        txBitBlt(txDC(), 0, 0, canvasW, canvasH, noise, 0, 0);
        fillWithNoise(panes[0], seed * 7 + 1);
        fillWithNoise(panes[1], seed * 7 + 2);
        panes[2]->pixels = panes[0]->pixels;
        panes[3]->pixels = panes[1]->pixels;
        txSetColor(0x123456);
        txSetFillColor(0x654321);
        txSelectFont("Papyrus", 40, 0, 0, false, false, false);
    }

    HDC panes[4] = {};  // own and friend for the plain steps, then for the frame within damage
    HDC noise = nullptr;
    HDC pointerImage = nullptr;
};

TEST_F(CanvasFrameWithinDamageTest, DrawsWhatThePlainStepsDrawInsideTheSameDamage) {
    CanvasNotice notice{"Saved in ~/Pictures/Quillo/", "Quillo 2026-12-21 14-05-09.png", 1};
    CanvasButtons buttons;
    SceneMaker maker(20261221);
    constexpr int cases = 250;
    for (int n = 0; n < cases; ++n) {
        const CanvasScene scene = maker.scene(&notice);
        TxBox boxes[canvasDamageCapacity];
        bool whole = false;
        const int count = maker.damage(scene, buttons, boxes, whole);
        pointerCursorImage = maker.chance(0.85) ? pointerImage : nullptr;
        SCOPED_TRACE("case " + std::to_string(n) +
                     (whole ? ", whole" : ", boxes " + std::to_string(count)));

        startFrom(std::uint32_t(n) + 1);
        if (!whole) txClipCanvas(boxes, count);
        drawCanvasFrame(scene, panes[0], panes[1], buttons);
        txUnclipCanvas();
        const Outcome plain = outcome(panes[0], panes[1]);

        startFrom(std::uint32_t(n) + 1);
        drawCanvasFrameWithinDamage(scene, panes[2], panes[3], buttons, whole ? nullptr : boxes,
                                    count);
        const Outcome within = outcome(panes[2], panes[3]);

        ASSERT_EQ(firstDifference(plain.canvas, within.canvas, canvasW), "") << "canvas";
        ASSERT_EQ(firstDifference(plain.ownPane, within.ownPane, panes[0]->width), "")
            << "own pane";
        ASSERT_EQ(firstDifference(plain.friendPane, within.friendPane, panes[1]->width), "")
            << "friend pane";
        ASSERT_EQ(plain.outline, within.outline);
        ASSERT_EQ(plain.fill, within.fill);
        ASSERT_EQ(plain.probe.cx, within.probe.cx) << "the font left selected";
        ASSERT_EQ(plain.probe.cy, within.probe.cy) << "the font left selected";
    }
}

// One side's hand over a sequence: it walks, jumps, presses and lets go, and keeps its brush
// for a while, huge or hostile ones too.
struct Hand {
    StrokeState state;
    void step(SceneMaker& maker, const std::vector<float>& radii, const std::vector<int>& far) {
        if (maker.chance(0.1)) state.down = !state.down;
        state.x += maker.between(-20, 20);
        state.y += maker.between(-20, 20);
        if (maker.chance(0.08))
            state.x = maker.between(-50, 450), state.y = maker.between(-50, 650);
        if (maker.chance(0.03)) state.x = far[std::size_t(maker.between(0, int(far.size()) - 1))];
        if (maker.chance(0.08))
            state.radius = radii[std::size_t(maker.between(0, int(radii.size()) - 1))];
        if (maker.chance(0.08)) state.color = maker.colour();
    }
};

TEST_F(CanvasFrameWithinDamageTest, FramesDrawnInsideTheirDamageMatchFramesDrawnWhole) {
    CanvasNotice notice{"Saved in ~/Pictures/Quillo/", "Quillo 2026-12-21 14-05-09.png", 1};
    CanvasButtons buttons;
    SceneMaker maker(1221);
    // Each way keeps its own canvas here between frames; the panes start black.
    const HDC canvases[2] = {txCreateCompatibleDC(canvasW, canvasH),
                             txCreateCompatibleDC(canvasW, canvasH)};
    for (HDC pane : panes) std::fill(pane->pixels.begin(), pane->pixels.end(), 0x000000u);
    pointerCursorImage = pointerImage;
    Hand own{{false, 100, 100, 0xFFFFFF, 5.0f}};
    Hand friendHand{{false, 100, 100, 0x00FF00, 5.0f}};
    // The friend's last state before a frame, and the states of the frame on show and of
    // this one (the scene on show borrows its own).
    StrokeState friendLast;
    StrokeState friendEarlier[2][4];
    CanvasScene shown;
    constexpr int frames = 300;
    for (int n = 0; n < frames; ++n) {
        own.step(maker, {0.5f, 5.0f, 60.0f, 200.0f, 700.0f, 1e9f, 1e38f},
                 {-2000000000, 2000000000});
        CanvasScene scene;
        scene.ownBefore = shown.ownNow;
        scene.ownNow = own.state;
        // The friend's states of a frame, as free pacing brings them: mostly one, now and then
        // none (its stroke waits where it was) or several, each drawn as its own part.
        const int states = maker.chance(0.6) ? 1 : maker.between(0, 5);
        StrokeState* earlier = friendEarlier[n % 2];
        scene.friendBefore = friendLast;
        for (int i = 0; i < states; ++i) {
            friendHand.step(maker,
                            {1.0f, 12.0f, 200.0f, 1e9f, 1e38f, -1e38f, NAN, INFINITY, 1.99e9f},
                            {-2000000000, 2000000000, 16777300, -16777300});
            if (i + 1 < states) earlier[i] = friendHand.state;
        }
        if (states > 0) {
            scene.friendNow = friendHand.state;
            scene.friendEarlier = earlier;
            scene.friendEarlierCount = states - 1;
            friendLast = friendHand.state;
        }
        scene.friendPointerX = friendHand.state.x;
        scene.friendPointerY = friendHand.state.y;
        scene.pointerX = own.state.x;
        scene.pointerY = own.state.y;
        scene.ownPointerImage = n % 100 < 50;
        scene.ringColor = own.state.color;
        scene.ringRadius = 5.0f;
        scene.hover[n % 3] = maker.chance(0.2);
        scene.notice = n % 120 < 30 ? &notice : nullptr;
        SCOPED_TRACE("frame " + std::to_string(n));

        txBitBlt(txDC(), 0, 0, canvasW, canvasH, canvases[0], 0, 0);
        drawCanvasFrame(scene, panes[0], panes[1], buttons);
        txBitBlt(canvases[0], 0, 0, canvasW, canvasH, txDC(), 0, 0);

        txBitBlt(txDC(), 0, 0, canvasW, canvasH, canvases[1], 0, 0);
        TxBox boxes[canvasDamageCapacity];
        const int count = n == 0 ? 0 : canvasFrameDamage(&shown, scene, buttons, boxes);
        drawCanvasFrameWithinDamage(scene, panes[2], panes[3], buttons, n == 0 ? nullptr : boxes,
                                    count);
        txBitBlt(canvases[1], 0, 0, canvasW, canvasH, txDC(), 0, 0);
        shown = scene;

        ASSERT_EQ(firstDifference(canvases[0]->pixels, canvases[1]->pixels, canvasW), "")
            << "canvas";
        ASSERT_EQ(firstDifference(panes[0]->pixels, panes[2]->pixels, panes[0]->width), "")
            << "own pane";
        ASSERT_EQ(firstDifference(panes[1]->pixels, panes[3]->pixels, panes[1]->width), "")
            << "friend pane";
    }
    for (HDC canvas : canvases) txDeleteDC(canvas);
}

}  // namespace

// One frame of the shared canvas as pixels: everything the frame shows is drawn from a scene
// (the strokes of the frame, the pointers, the brush ring, the buttons' hover, the notice) and
// the two panes, so that a frame can be drawn in full by plain steps (drawCanvasFrame), or only
// inside the boxes where it can differ from the frame before (canvasFrameDamage) by steps that
// write each pixel about once (drawCanvasFrameWithinDamage). Drawn either way, the canvas and
// the panes come out the same pixel for pixel.
#pragma once

#include <string>

#include "kit/tx.h"
#include "widgets/push_button.h"

// One side's brush in one frame, as its state message carries it.
struct StrokeState {
    bool down = false;
    int x = 0;
    int y = 0;
    COLORREF color = 0;
    float radius = 0.0f;
};

// Where the picture went, or why not, for the bottom bar: two short lines, fitted once when
// made, so that drawing them each frame measures and allocates nothing.
struct CanvasNotice {
    std::string first;
    std::string second;
    int generation = 0;  // counts the notices made, so a new one with the same text still shows
};

// The notice's font; where it stands, and the width its lines are fitted to, are the
// layout's (app/canvas_layout.h).
constexpr const char* canvasNoticeFace = "Arial";
constexpr int canvasNoticeHeight = 16;

struct CanvasScene {
    // This frame's part of each stroke runs from its state in the frame before to its state now
    // (see canvasStrokeJoins). The friend's states are its messages; placed W / 2 to the right.
    StrokeState ownBefore;
    StrokeState ownNow;
    StrokeState friendBefore;
    StrokeState friendNow;
    // The friend's states that came in this frame before friendNow, in order (borrowed; none
    // when the frame has one state or none): its strokes run from friendBefore through each of
    // them to friendNow, one part per pair, as the frames that sent them drew them.
    const StrokeState* friendEarlier = nullptr;
    int friendEarlierCount = 0;
    // The friend's pointer image, top-left at (W / 2 + x, y) as the message placed it.
    double friendPointerX = 0;
    double friendPointerY = 0;
    // This user's pointer: the brush ring around it, and in full-screen (where the system's
    // cursor is hidden) the pointer image at it.
    int pointerX = 0;
    int pointerY = 0;
    bool ownPointerImage = false;
    COLORREF ringColor = 0;
    float ringRadius = 0.0f;
    // Which buttons the pointer is over: Exit, "+", "-".
    bool hover[3] = {false, false, false};
    // The notice in the bottom bar, when one is on show (borrowed; null when none).
    const CanvasNotice* notice = nullptr;
};

// Whether a frame's dot is joined to the one before it by a band: the button stayed down, the
// colour and radius stayed the same, and the pointer was on the canvas in the frame before
// (from outside it, where the pointer went is unknown). Both sides decide it from the same
// states, so the own stroke and the friend's copy of it are the same pixels.
//
//   frame | down | same brush | previous on canvas | drawn
//   ------+------+------------+--------------------+------------------------------
//     1   |  1   |     -      |        -           | dot
//     2   |  1   |    yes     |       yes          | band from frame 1's centre
//     3   |  0   |     -      |        -           | nothing (the stroke ends)
//     4   |  1   |     -      |        -           | dot (a new stroke)
//     5   |  1   |    no      |        -           | dot (the brush changed)
bool canvasStrokeJoins(const StrokeState& previous, const StrokeState& current);

struct CanvasLayout;

// The buttons of the bottom bar, in the order of CanvasScene::hover, placed on the canvas.
struct CanvasButtons {
    PushButton exit;
    PushButton plus;
    PushButton minus;
    CanvasButtons();  // as the canvas is now
    explicit CanvasButtons(const CanvasLayout& layout);
    const PushButton& operator[](int index) const {
        return index == 0 ? exit : index == 1 ? plus : minus;
    }
    PushButton& operator[](int index) { return index == 0 ? exit : index == 1 ? plus : minus; }
};

// Draws the frame on the canvas: each pane shown, the frame's strokes added to the canvas and
// kept in their panes, the pointer images, the ring, separators, headings, the bottom bar with
// its palette, the notice and the buttons. Leaves the outline and fill colours as the last
// button drew them.
void drawCanvasFrame(const CanvasScene& scene, HDC ownPane, HDC friendPane, CanvasButtons& buttons);

// The frame drawCanvasFrame draws, the same pixels on the canvas and in both panes, drawn only
// inside `damage` (damageCount boxes as txClipCanvas takes them; null: the whole canvas) as
// drawCanvasFrame clipped to it would draw, but writing each pixel about once: the canvas is
// not cleared where a pane is shown, a stroke is drawn only where its pixels last, a pane is
// stored back only where its stroke reached, and is not shown where its stroke covers it whole.
// The panes must be paneWidth x paneHeight (app/canvas_layout.h), as the screen makes them.
// Leaves the canvas unclipped, and the colours and the font as drawCanvasFrame does (also when
// nothing is drawn).
void drawCanvasFrameWithinDamage(const CanvasScene& scene, HDC ownPane, HDC friendPane,
                                 CanvasButtons& buttons, const TxBox* damage, int damageCount);

// The boxes of the canvas where a frame drawn from `now` can differ from the one drawn from
// `before`, the panes as `before` left them (null before: the whole canvas): the strokes of both
// frames where their pixels last (none for a side whose stroke covers all that in one colour
// in both frames, as a huge brush held still does), and the pointer images, ring, buttons and
// notice that moved or changed, each cut to the canvas, and boxes close together drawn as one
// (each box costs every drawing step that meets it a pass of its own). At most
// canvasDamageCapacity boxes are written to `boxes` (more would be: the whole canvas); returns
// how many.
constexpr int canvasDamageCapacity = 16;
int canvasFrameDamage(const CanvasScene* before, const CanvasScene& now,
                      const CanvasButtons& buttons, TxBox* boxes);

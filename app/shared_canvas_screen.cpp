#include "app/shared_canvas_screen.h"

#include <chrono>
#include <cmath>
#include <string>

#include "app/app_state.h"
#include "app/palette_brush.h"
#include "app/pointer_cursor.h"
#include "app/screen_frame.h"
#include "app/shared_picture.h"
#include "kit/end_signal.h"
#include "kit/win_console.h"
#include "link/peer_messages.h"
#include "platform/pictures_folder.h"
#include "platform/win_keys.h"
#include "widgets/font_description.h"
#include "widgets/push_button.h"

namespace {

constexpr COLORREF black = 0x000000;
constexpr COLORREF textColor = 0x96C864;
constexpr const char* headingFace = "Papyrus";
constexpr int headingHeight = 22;
constexpr int endingHeight = 50;
constexpr const char* endingText = "Client disconnected";

HDC ownPaneImage = nullptr;
HDC friendPaneImage = nullptr;

int width() { return txGetExtent().x; }
int height() { return txGetExtent().y; }

// One side's brush in one frame, as its state message carries it.
struct StrokeState {
    bool down = false;
    int x = 0;
    int y = 0;
    COLORREF color = 0;
    float radius = 0.0f;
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
bool joins(const StrokeState& previous, const StrokeState& current) {
    const bool onCanvas = previous.x >= 0 && previous.y >= 0 && previous.x < width() &&
                          previous.y < height();
    return previous.down && current.down && previous.color == current.color &&
           previous.radius == current.radius && onCanvas;
}

// The frame's part of a stroke, in the current fill colour, `offsetX` to the right of where
// the states place it. A radius that is not a number of pixels stamps nothing.
void drawStroke(const StrokeState& previous, const StrokeState& current, double offsetX) {
    if (!current.down || !std::isfinite(current.radius)) return;
    const StrokeState& from = joins(previous, current) ? previous : current;
    txStrokeBand(offsetX + from.x, from.y, offsetX + current.x, current.y, current.radius);
}

// The brush ring: the outline of the dot a stroke would stamp at the pointer.
void drawBrushRing(int x, int y, float radius) {
    const double below = std::ceil(radius);
    const double above = std::floor(radius);
    txEllipse(x - below, y - below, x + above, y + above);
}

void makePanesOnce() {
    if (ownPaneImage == nullptr)
        ownPaneImage = txCreateCompatibleDC(width() / 2 + 1, height() - 99);
    if (friendPaneImage == nullptr)
        friendPaneImage = txCreateCompatibleDC(width() / 2 + 1, height() - 99);
}

// The pointer image at a position the peer chose: drawPointerCursor takes ints, and any
// position this far off the canvas draws nothing anyway.
void drawPointerCursorAt(double x, double y) {
    constexpr double farOff = 1 << 20;
    auto clamp = [](double v) { return v < -farOff ? -farOff : v > farOff ? farOff : v; };
    drawPointerCursor(int(clamp(x)), int(clamp(y)));
}

void showOwnPane() { txBitBlt(txDC(), 0, 0, width() / 2 - 1, height() - 101, ownPaneImage, 0, 0); }

// Ctrl+S since the previous frame: S went down (or is down anew) while Ctrl was down or had
// gone down. Asked once per frame.
bool saveKeyPressed(bool& sWasDown) {
    const SHORT s = GetAsyncKeyState('S');
    const SHORT control = GetAsyncKeyState(VK_CONTROL);
    const bool sDown = (s & 0x8000) != 0;
    const bool pressed = (s & 0x0001) != 0 || (sDown && !sWasDown);
    sWasDown = sDown;
    return pressed && control != 0;
}

// `kept` and then `text`, with `text` cut from the left (behind "...") until the whole is at
// most maxWidth wide in the selected font: the end of a path is the part that tells most.
std::string fittedText(const std::string& kept, const std::string& text, int maxWidth) {
    if (txGetTextExtent((kept + text).c_str()).cx <= maxWidth) return kept + text;
    for (std::size_t cut = 1; cut < text.size(); ++cut) {
        const std::string shorter = kept + "..." + text.substr(cut);
        if (txGetTextExtent(shorter.c_str()).cx <= maxWidth) return shorter;
    }
    return kept + "...";
}

// Where the picture went, or why not, for the bottom bar: two short lines, fitted once when
// made, so that drawing them each frame measures and allocates nothing.
struct Notice {
    std::string first;
    std::string second;
    std::chrono::steady_clock::time_point until{};
};

constexpr auto noticeTime = std::chrono::seconds(2);
constexpr const char* noticeFace = "Arial";
constexpr int noticeHeight = 16;
constexpr int noticeLeft = 410;  // right of the palette and its black column

// The room between the notice's left edge and the buttons (x >= W - 150).
int noticeRoom() { return width() - 150 - 8 - noticeLeft; }

Notice noticeOf(const SavedPicture& saved) {
    txSelectFont(noticeFace, noticeHeight, 0, 0, false, false, false);
    Notice notice;
    if (saved.saved) {
        const std::string shown = pathForPeople(saved.path);
        const std::size_t slash = shown.rfind('/');
        notice.first = fittedText("Saved in ", shown.substr(0, slash + 1), noticeRoom());
        notice.second = fittedText("", shown.substr(slash + 1), noticeRoom());
    } else {
        notice.first = "Not saved:";
        notice.second = fittedText("", saved.why, noticeRoom());
    }
    notice.until = std::chrono::steady_clock::now() + noticeTime;
    return notice;
}

void drawNotice(const Notice& notice) {
    if (std::chrono::steady_clock::now() >= notice.until) return;
    txSelectFont(noticeFace, noticeHeight, 0, 0, false, false, false);
    txSetColor(textColor);
    txTextOut(noticeLeft, height() - 88, notice.first.c_str());
    txTextOut(noticeLeft, height() - 66, notice.second.c_str());
}

// The ending screen, entered with the redraw lock raised by the frame.
void showPeerGone(const SavedPicture& saved) {
    txSetFillColor(black);
    txClear();
    txSelectFont(headingFace, endingHeight, 0, 0, false, false, false);
    txSetColor(textColor);
    const SIZE extent = txGetTextExtent(endingText);
    const int top = height() / 2 - extent.cy / 2;
    txTextOut(width() / 2 - extent.cx / 2, top, endingText);
    txSelectFont(headingFace, headingHeight, 0, 0, false, false, false);
    const std::string line =
        saved.saved ? fittedText(savedLineStart, pathForPeople(saved.path), width() - 20)
                    : fittedText("", endingLineOf(saved), width() - 20);
    const SIZE lineExtent = txGetTextExtent(line.c_str());
    txTextOut(width() / 2 - lineExtent.cx / 2, top + extent.cy + 12, line.c_str());
    // Keys typed while drawing are still waiting in the console; only a key typed once the
    // message can be seen may end it. Dropped before the release, which is what shows it.
    consoleDiscardInput();
    txReleaseRedrawLock();
    _getch();
}

enum class Ending { Exit, PeerGone };

}  // namespace

HDC SharedCanvasScreen::ownPane() { return ownPaneImage; }
HDC SharedCanvasScreen::friendPane() { return friendPaneImage; }

void SharedCanvasScreen::run(SOCKET socket) { run(socket, PeerWaits{}); }

void SharedCanvasScreen::run(SOCKET socket, const PeerWaits& waits) {
    makePanesOnce();
    PeerInbox inbox;
    StateMessage peer;
    StrokeState ownBefore;
    StrokeState friendBefore;
    bool saveKeyWasDown = false;
    // Presses from before the screen are no save.
    GetAsyncKeyState('S');
    GetAsyncKeyState(VK_CONTROL);
    Notice notice;

    const FontSpec font("Arial", 0, false, false, false);
    PushButton exitButton("Exit", width() - 100, height() - 99, 100, 100, font);
    PushButton plusButton("+", width() - 150, height() - 99, 50, 50, font);
    PushButton minusButton("-", width() - 150, height() - 49, 50, 50, font);

    Ending ending = Ending::Exit;
    for (;;) {
        txRaiseRedrawLock();
        // Exit is tested before anything is drawn or received, so the peer gets the close
        // notice instead of a frame it would wait to answer. SIGTERM or SIGINT ends as Exit.
        // It is the frame's first read of the button, inside the frame: a tap then counts once
        // for every control, whether it lands before the frame or during the one before. (Read
        // before the raise, a tap just after the frame before was taken by Exit alone, and one
        // between that read and the frame's own reads went to the frame but never to Exit.)
        if (exitButton.isPressed() || endSignalArrived()) {
            sendCloseNotice(socket);
            txReleaseRedrawLock();
            ending = Ending::Exit;
            break;
        }
        // Ctrl+S keeps the panes as the window shows them: as the previous frame left them.
        if (saveKeyPressed(saveKeyWasDown)) {
            notice = noticeOf(saveSharedPicture(ownPaneImage, friendPaneImage));
        }
        // A fresh frame on a black canvas, the own drawing first, so the own stroke lands on it.
        txSetColor(black);
        txSetFillColor(black);
        txClear();
        showOwnPane();

        // One snapshot of button, pointer and brush serves the own stroke, the message and the
        // palette pick, so the peer draws exactly what this side drew.
        const bool leftDown = GetAsyncKeyState(VK_LBUTTON) != 0;
        const int pointerX = txMouseX();
        const int pointerY = txMouseY();
        const COLORREF brushColor = appState.brushColor & 0x00FFFFFFu;
        // Always a multiple of 0.5 within the bounds, which the message carries exactly, so
        // the peer joins the same frames with the same radius.
        const float brushRadius = heldBrushRadius(appState.brushRadius);
        const StrokeState ownNow{leftDown, pointerX, pointerY, brushColor, brushRadius};

        // The own stroke goes onto the canvas, and the left area back into the own pane.
        if (leftDown) {
            txSetColor(brushColor);
            txSetFillColor(brushColor);
            drawStroke(ownBefore, ownNow, 0.0);
        }
        ownBefore = ownNow;
        txBitBlt(ownPaneImage, 0, 0, width() / 2 - 1, height() - 100, txDC(), 0, 0);

        // The friend's drawing so far, under the stroke the peer's message may add.
        txBitBlt(txDC(), width() / 2 + 1, 0, width() / 2, height() - 100, friendPaneImage, 0, 0);

        // Lock-step: send this frame's state, then wait for the peer's.
        sendStateMessage(socket, pointerX, pointerY, leftDown, brushColor, brushRadius);
        if (receivePeerMessage(socket, inbox, peer, waits) != PeerEvent::State) {
            ending = Ending::PeerGone;
            break;
        }

        // The friend's stroke at W / 2 + x (one column left of where its own pane has it), and
        // the right area back into the friend pane.
        const StrokeState friendNow{peer.leftDown == 1, peer.pointerX, peer.pointerY,
                                    peer.color(), peer.radius};
        if (friendNow.down) {
            txSetColor(peer.color());
            txSetFillColor(peer.color());
            drawStroke(friendBefore, friendNow, double(width() / 2));
        }
        friendBefore = friendNow;
        txBitBlt(friendPaneImage, 0, 0, width() / 2, height() - 100, txDC(), width() / 2 + 1, 0);

        // Pointer images come only after both panes are stored, so they never enter a pane.
        drawPointerCursorAt(double(width() / 2) + double(peer.pointerX), double(peer.pointerY));
        drawOwnPointer();

        // The friend's stroke and pointer may reach over the separator into the own side: the
        // own pane is shown again over them.
        showOwnPane();

        // The brush outline at the pointer, then "+"/"-"; a change is first sent next frame.
        txSetColor(appState.brushColor);
        txSetFillColor(CLR_INVALID);
        drawBrushRing(txMouseX(), txMouseY(), heldBrushRadius(appState.brushRadius));
        adjustBrushRadius(plusButton, minusButton);

        // Separators and headings, over the panes.
        drawSeparatorsAndHeadings();

        // Bottom bar and palette; the pick reads the canvas as they left it, so it takes a
        // swatch's colour (or the bar's black), never a pane's.
        txSetColor(black);
        txSetFillColor(black);
        txRectangle(0, height() - 99, width(), height());
        drawPaletteStrip();
        pickBrushColor(leftDown, pointerX, pointerY);
        drawNotice(notice);

        // Buttons last, then the finished frame is shown.
        exitButton.draw();
        plusButton.draw();
        minusButton.draw();
        txReleaseRedrawLock();
    }

    // However the link ended, the drawing is kept first.
    const SavedPicture saved = saveSharedPicture(ownPaneImage, friendPaneImage);
    if (ending == Ending::PeerGone) showPeerGone(saved);
}

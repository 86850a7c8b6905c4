#include "app/shared_canvas_screen.h"

#include <cmath>

#include "app/app_state.h"
#include "app/palette_brush.h"
#include "app/pointer_cursor.h"
#include "app/screen_frame.h"
#include "kit/end_signal.h"
#include "kit/win_console.h"
#include "link/peer_messages.h"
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

// A filled (or, with fill none, outlined) dot; the corners are worked out in double so no
// coordinate or radius overflows, and a radius that is not a number of pixels stamps nothing.
void stampDot(double centreX, double centreY, double radius) {
    if (!std::isfinite(radius)) return;
    txEllipse(centreX - radius, centreY - radius, centreX + radius, centreY + radius);
}

void makePanesOnce() {
    if (ownPaneImage == nullptr) ownPaneImage = txCreateCompatibleDC(width() / 2 + 1, height() - 99);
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

// The ending screen, entered with the redraw lock raised by the frame.
void showPeerGone() {
    txSetFillColor(black);
    txClear();
    txSelectFont(headingFace, endingHeight, 0, 0, false, false, false);
    txSetColor(textColor);
    const SIZE extent = txGetTextExtent(endingText);
    txTextOut(width() / 2 - extent.cx / 2, height() / 2 - extent.cy / 2, endingText);
    // Keys typed while drawing are still waiting in the console; only a key typed once the
    // message can be seen may end it. Dropped before the release, which is what shows it.
    consoleDiscardInput();
    txReleaseRedrawLock();
    _getch();
}

}  // namespace

HDC SharedCanvasScreen::ownPane() { return ownPaneImage; }
HDC SharedCanvasScreen::friendPane() { return friendPaneImage; }

void SharedCanvasScreen::run(SOCKET socket) { run(socket, PeerWaits{}); }

void SharedCanvasScreen::run(SOCKET socket, const PeerWaits& waits) {
    makePanesOnce();
    PeerInbox inbox;
    StateMessage peer;

    const FontSpec font("Arial", 0, false, false, false);
    PushButton exitButton("Exit", width() - 100, height() - 99, 100, 100, font);
    PushButton plusButton("+", width() - 150, height() - 99, 50, 50, font);
    PushButton minusButton("-", width() - 150, height() - 49, 50, 50, font);

    for (;;) {
        // Exit is tested before anything is drawn or received, so the peer gets the close
        // notice instead of a frame it would wait to answer. SIGTERM or SIGINT ends as Exit.
        if (exitButton.isPressed() || endSignalArrived()) {
            sendCloseNotice(socket);
            return;
        }
        // A fresh frame on a black canvas, the own drawing first, so the own dot lands on it.
        txRaiseRedrawLock();
        txSetColor(black);
        txSetFillColor(black);
        txClear();
        showOwnPane();

        // One snapshot of button, pointer and brush serves the own dot, the message and the
        // palette pick, so the peer draws exactly what this side drew.
        const bool leftDown = GetAsyncKeyState(VK_LBUTTON) != 0;
        const int pointerX = txMouseX();
        const int pointerY = txMouseY();
        const COLORREF brushColor = appState.brushColor;
        const float brushRadius = appState.brushRadius;

        // The own dot goes onto the canvas, and the left area back into the own pane.
        if (leftDown) {
            txSetColor(brushColor);
            txSetFillColor(brushColor);
            stampDot(pointerX, pointerY, brushRadius);
        }
        txBitBlt(ownPaneImage, 0, 0, width() / 2 - 1, height() - 100, txDC(), 0, 0);

        // The friend's drawing so far, under the dot the peer's message may add.
        txBitBlt(txDC(), width() / 2 + 1, 0, width() / 2, height() - 100, friendPaneImage, 0, 0);

        // Lock-step: send this frame's state, then wait for the peer's.
        sendStateMessage(socket, pointerX, pointerY, leftDown, brushColor, brushRadius);
        if (receivePeerMessage(socket, inbox, peer, waits) != PeerEvent::State) {
            showPeerGone();
            return;
        }

        // The friend's dot at W / 2 + x (one column left of where its own pane has it), and the
        // right area back into the friend pane.
        const double friendX = double(width() / 2) + double(peer.pointerX);
        const double friendY = double(peer.pointerY);
        if (peer.leftDown == 1) {
            txSetColor(peer.color());
            txSetFillColor(peer.color());
            stampDot(friendX, friendY, peer.radius);
        }
        txBitBlt(friendPaneImage, 0, 0, width() / 2, height() - 100, txDC(), width() / 2 + 1, 0);

        // Pointer images come only after both panes are stored, so they never enter a pane.
        drawPointerCursorAt(friendX, friendY);
        drawOwnPointer();

        // The friend's dot and pointer may reach over the separator into the own side: the own
        // pane is shown again over them.
        showOwnPane();

        // The brush outline at the pointer, then "+"/"-"; a change is first sent next frame.
        txSetColor(appState.brushColor);
        txSetFillColor(CLR_INVALID);
        stampDot(txMouseX(), txMouseY(), appState.brushRadius);
        adjustBrushRadius(plusButton, minusButton);

        // Separators and headings, over the panes.
        txSelectFont(headingFace, headingHeight, 0, 0, false, false, false);
        txSetColor(textColor);
        txLine(width() / 2, 0, width() / 2, height() - 100);
        txLine(0, height() - 100, width(), height() - 100);
        const int ownTextWidth = txGetTextExtent("You").cx;
        txTextOut(width() / 4 - ownTextWidth / 2, 10, "You");
        const int friendTextWidth = txGetTextExtent("Your  friend").cx;
        txTextOut(width() / 4 - friendTextWidth / 2 + width() / 2, 10, "Your  friend");

        // Bottom bar and palette; the pick reads the canvas as they left it, so it takes a
        // swatch's colour (or the bar's black), never a pane's.
        txSetColor(black);
        txSetFillColor(black);
        txRectangle(0, height() - 99, width(), height());
        drawPaletteStrip();
        pickBrushColor(leftDown, pointerX, pointerY);

        // Buttons last, then the finished frame is shown.
        exitButton.draw();
        plusButton.draw();
        minusButton.draw();
        txReleaseRedrawLock();
    }
}

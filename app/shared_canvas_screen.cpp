#include "app/shared_canvas_screen.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "app/app_state.h"
#include "app/canvas_frame.h"
#include "app/canvas_layout.h"
#include "app/palette_brush.h"
#include "app/screen_colours.h"
#include "app/shared_picture.h"
#include "kit/console/end_signal.h"
#include "kit/console/win_console.h"
#include "link/connection_setup.h"
#include "link/peer_exchange.h"
#include "link/peer_messages.h"
#include "platform/pictures_folder.h"
#include "platform/win_keys.h"

namespace {

constexpr int endingHeight = 50;
constexpr const char* endingText = "Client disconnected";

HDC ownPaneImage = nullptr;
HDC friendPaneImage = nullptr;
bool composeInFull = false;

void makePanesOnce() {
    const CanvasLayout layout = CanvasLayout::ofCanvas();
    if (ownPaneImage == nullptr)
        ownPaneImage = txCreateCompatibleDC(layout.paneWidth, layout.paneHeight);
    if (friendPaneImage == nullptr)
        friendPaneImage = txCreateCompatibleDC(layout.paneWidth, layout.paneHeight);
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

constexpr auto noticeTime = std::chrono::seconds(2);
// The notice saying where the picture went, or why not; replaces `notice` for the next two
// seconds.
void makeNotice(const SavedPicture& saved, CanvasNotice& notice,
                std::chrono::steady_clock::time_point& until) {
    txSelectFont(canvasNoticeFace, canvasNoticeHeight, 0, 0, false, false, false);
    const int room = CanvasLayout::ofCanvas().noticeRoom;
    if (saved.saved) {
        const std::string shown = pathForPeople(saved.path);
        const std::size_t slash = shown.rfind('/');
        notice.first = fittedText("Saved in ", shown.substr(0, slash + 1), room);
        notice.second = fittedText("", shown.substr(slash + 1), room);
    } else {
        notice.first = "Not saved:";
        notice.second = fittedText("", saved.why, room);
    }
    ++notice.generation;
    until = std::chrono::steady_clock::now() + noticeTime;
}

// The frame drawn on the canvas: only inside the boxes where it can differ from the frame
// before (all of it for the first frame), each pixel about once; or, when composing in full,
// whole by the plain steps.
void drawFrame(const CanvasScene* before, const CanvasScene& now, CanvasButtons& buttons) {
    if (composeInFull) {
        drawCanvasFrame(now, ownPaneImage, friendPaneImage, buttons);
        return;
    }
    TxBox boxes[canvasDamageCapacity];
    const int count = canvasFrameDamage(before, now, buttons, boxes);
    drawCanvasFrameWithinDamage(now, ownPaneImage, friendPaneImage, buttons, boxes, count);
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

void tellOnStandardError(const SavedPicture& saved) {
    std::string line = endingLineOf(saved);
    if (endRequested() == EndRequest::DisplayLost) {
        line = saved.saved
                   ? "The display was lost; your drawing was saved as " + pathForPeople(saved.path)
                   : "The display was lost; your drawing could not be saved: " + saved.why;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// Whether to stop waiting for the peer's message and end as "Exit" ends. Asked every 50 ms
// while a frame waits, so each reason must be cheap; another reason is one more term here.
bool giveUpWaiting(const CanvasButtons& buttons) {
    return buttons.exit.pressWaiting() || endSignalArrived();
}

}  // namespace

HDC SharedCanvasScreen::ownPane() { return ownPaneImage; }
HDC SharedCanvasScreen::friendPane() { return friendPaneImage; }

void SharedCanvasScreen::run(SOCKET socket, PeerRole role) { run(socket, role, PeerWaits{}); }

void SharedCanvasScreen::run(SOCKET socket, const PeerWaits& waits) {
    run(socket, PeerRole::Host, waits);
}

void SharedCanvasScreen::composeEveryFrameInFull(bool inFull) { composeInFull = inFull; }

namespace {

StrokeState strokeOf(const StateMessage& state) {
    return StrokeState{state.leftDown == 1, state.pointerX, state.pointerY, state.color(),
                       state.radius};
}

}  // namespace

void SharedCanvasScreen::run(SOCKET socket, PeerRole role, const PeerWaits& waits) {
    makePanesOnce();
    // Presses from before the screen are no save.
    takeKeyPressesWithControl('S');
    CanvasNotice notice;
    std::chrono::steady_clock::time_point noticeUntil{};

    CanvasButtons buttons;
    PeerWaits frameWaits = waits;
    frameWaits.giveUp = [&buttons, &waits] {
        return giveUpWaiting(buttons) || (waits.giveUp && waits.giveUp());
    };
    PeerExchange exchange(socket, role, frameWaits);
    // The friend's states of the frame on show and of this one: the scene on show borrows its
    // own, which the next frame's damage reads.
    StrokeState friendParts[2][PeerExchange::mostStatesPerFrame];
    int partsNow = 0;
    // The scene of the frame on show: the next frame draws only where its own differs. None
    // yet: the first frame draws everything.
    CanvasScene shown;
    bool anyShown = false;
    StrokeState ownBefore;
    StrokeState friendBefore;
    double friendPointerX = 0;
    double friendPointerY = 0;

    Ending ending = Ending::Exit;
    for (;;) {
        txRaiseRedrawLock();
        // Exit is tested before anything is drawn or received, so the peer gets the close
        // notice instead of a frame it would wait to answer. SIGTERM or SIGINT ends as Exit.
        // It is the frame's first read of the button, inside the frame: a tap then counts once
        // for every control, whether it lands before the frame or during the one before. (Read
        // before the raise, a tap just after the frame before was taken by Exit alone, and one
        // between that read and the frame's own reads went to the frame but never to Exit.)
        if (buttons.exit.isPressed() || endSignalArrived()) {
            exchange.close();
            txReleaseRedrawLock();
            ending = Ending::Exit;
            break;
        }
        // Ctrl+S keeps the panes as the window shows them: as the previous frame left them.
        // Every press since the frame before is a picture of its own (or a "Not saved" line).
        for (int saves = takeKeyPressesWithControl('S'); saves > 0; --saves) {
            makeNotice(saveSharedPicture(ownPaneImage, friendPaneImage), notice, noticeUntil);
        }

        // One snapshot of button, pointer and brush serves the own stroke, the message and the
        // palette pick, so the peer draws exactly what this side drew.
        // A press since the frame before, while that frame's stroke was down, means the
        // button was let go and pressed again in between: this frame counts it as up, on both
        // sides, so the new stroke starts afresh next frame instead of joining the old one.
        const SHORT button = GetAsyncKeyState(VK_LBUTTON);
        const bool leftDown = button != 0 && !(ownBefore.down && (button & 0x0001) != 0);
        const int pointerX = txMouseX();
        const int pointerY = txMouseY();
        const COLORREF brushColor = appState.brushColor & 0x00FFFFFFu;
        // Always a multiple of 0.5 within the bounds, which the message carries exactly, so
        // the peer joins the same frames with the same radius.
        const float brushRadius = heldBrushRadius(appState.brushRadius);

        // This frame's state goes first; then what of the friend's is to be drawn: in
        // lock-step its one state, waited for; between two copies of Quillo every state that
        // has come, maybe none, without waiting (link/peer_exchange.h). Everything is drawn
        // after, so the message leaves as early in the frame as it can.
        const FriendFrame got =
            exchange.exchange(OwnState{pointerX, pointerY, leftDown, brushColor, brushRadius});
        const PeerEvent event = got.event;

        CanvasScene scene;
        scene.ownBefore = ownBefore;
        scene.ownNow = StrokeState{leftDown, pointerX, pointerY, brushColor, brushRadius};
        scene.friendBefore = friendBefore;
        if (got.count > 0) {
            StrokeState* parts = friendParts[partsNow];
            for (int i = 0; i < got.count; ++i) parts[i] = strokeOf(got.states[i]);
            scene.friendEarlier = parts;
            scene.friendEarlierCount = got.count - 1;
            scene.friendNow = parts[got.count - 1];
            friendPointerX = scene.friendNow.x;
            friendPointerY = scene.friendNow.y;
        }
        scene.friendPointerX = friendPointerX;
        scene.friendPointerY = friendPointerY;
        // The ring, the own pointer image and the buttons' hover follow the pointer as it is
        // now, after the wait.
        scene.pointerX = txMouseX();
        scene.pointerY = txMouseY();
        scene.ownPointerImage = appState.fullScreen != 0;
        scene.ringColor = appState.brushColor;
        scene.ringRadius = heldBrushRadius(appState.brushRadius);
        for (int i = 0; i < 3; ++i)
            scene.hover[i] = buttons[i].contains(scene.pointerX, scene.pointerY);
        scene.notice = std::chrono::steady_clock::now() < noticeUntil ? &notice : nullptr;

        // A frame that ends the link is never shown, but the own stroke and the friend's states
        // that came before the end still go into the panes, so the saved picture keeps them.
        drawFrame(anyShown ? &shown : nullptr, scene, buttons);
        ownBefore = scene.ownNow;
        if (event == PeerEvent::GivenUp) {
            // As at the frame's start, but the peer has this frame's state before the notice.
            exchange.close();
            txReleaseRedrawLock();
            ending = Ending::Exit;
            break;
        }
        if (event != PeerEvent::State) {
            ending = Ending::PeerGone;
            break;
        }
        // A frame with none of the friend's states leaves its stroke where it was.
        if (got.count > 0) {
            friendBefore = scene.friendNow;
            partsNow = 1 - partsNow;
        }
        shown = scene;
        anyShown = true;

        // "+"/"-" and the palette pick change the brush, first sent next frame; the pick reads
        // the canvas as the frame left it, so it takes a swatch's colour (or the bar's black),
        // never a pane's.
        adjustBrushRadius(buttons.plus, buttons.minus);
        pickBrushColor(leftDown, pointerX, pointerY);
        txReleaseRedrawLock();
    }

    // The router's mapping is let go as the link ends, whatever comes next.
    ConnectionSetup::linkEnded();
    // However the link ended, the drawing is kept first.
    const SavedPicture saved = saveSharedPicture(ownPaneImage, friendPaneImage);
    if (ending == Ending::PeerGone) {
        showPeerGone(saved);
    } else if (endRequested() != EndRequest::None) {
        // Ended from outside (a signal, the window closed, the display lost): no screen is
        // left to say where the drawing went.
        tellOnStandardError(saved);
    }
}

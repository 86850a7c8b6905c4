// The screen that runs while two peers are linked, the same on both sides. The left pane
// ("You") holds this user's drawing, the right pane ("Your  friend") mirrors the peer's drawing
// and pointer. Every frame sends one state message and then waits for the peer's, so the two
// copies advance in lock-step; that exchange, and the kit's pacing of the redraw lock's
// release, are the loop's only pacing.
#pragma once

#include "kit/tx.h"
#include "link/peer_messages.h"
#include "platform/win_sockets.h"

struct SharedCanvasScreen {
    // Runs frames on the connected socket (borrowed: neither shut down nor closed here) until
    // this user presses "Exit" (the peer is sent the close notice and the screen returns at
    // once) or the peer is gone: its close notice arrived, or the link was lost (closed, failed,
    // or silent too long). Then "Client disconnected" is shown until a key typed after it
    // appeared; keys typed while drawing do not end it. Returns with the redraw lock released.
    // Needs the canvas window, with the redraw lock released on entry.
    //
    // Whatever the peer sends is drawn without undefined behaviour and at bounded cost: its
    // coordinates are placed in double precision and the kit clips them; a radius that is not
    // finite stamps nothing.
    static void run(SOCKET socket);
    // The same, with the receive's waits given (how long a silent peer is waited for).
    static void run(SOCKET socket, const PeerWaits& waits);

    // The two drawing panes, (W / 2 + 1) x (H - 99), made black by the first run and kept until
    // the program ends; null before. ownPane pixel (x, y) shows at canvas (x, y), friendPane
    // pixel (x, y) at canvas (W / 2 + 1 + x, y).
    static HDC ownPane();
    static HDC friendPane();
};

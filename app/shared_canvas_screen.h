// The screen that runs while two peers are linked, the same on both sides. The left pane
// ("You") holds this user's drawing, the right pane ("Your  friend") mirrors the peer's drawing
// and pointer. Every frame sends one state message and asks the exchange (link/peer_exchange.h)
// what of the friend's to draw: with a peer that sent no pace word, its one state, waited for,
// so the two copies advance in lock-step; between two copies of Quillo, every state of the
// friend's that has come, none or several, drawn in order, with no wait. The exchange and the
// kit's pacing of the redraw lock's release (10 ms frames) are the loop's only pacing.
#pragma once

#include "kit/tx.h"
#include "link/peer_exchange.h"
#include "link/peer_messages.h"
#include "platform/win_sockets.h"

struct SharedCanvasScreen {
    // Runs frames on the connected socket (borrowed: neither shut down nor closed here) until
    // this user presses "Exit" (the peer is sent the close notice) or the peer is gone: its
    // close notice arrived, or the link was lost (closed, failed, or silent or dribbling too
    // long). An end requested from outside (kit/console/end_signal.h: SIGTERM, SIGINT, SIGHUP,
    // the window's close answered yes, the display lost) ends it as "Exit" does; they and
    // "Exit" take effect also while a frame waits for the peer's message, within a tenth of a
    // second. However it ends, the picture is then saved (see app/shared_picture.h); after
    // "Exit" the screen returns (after a request, with a line on standard error saying where
    // the picture went or why it could not be saved), otherwise "Client disconnected" is shown,
    // with that line below it, until a key typed after it appeared; keys typed while drawing do
    // not end it. Returns with the redraw lock released. Needs the canvas window, with the
    // redraw lock released on entry.
    //
    // Strokes: while the button stays down from one frame to the next, the frame's dot is
    // joined to the previous one by a band of the brush's width (txStrokeBand), on the own
    // side from its own states and on the friend's side from two received states, by the same
    // rule, so the own pane here and the friend pane there hold the same pixels (one column
    // apart, as the panes are placed). Ctrl+S saves the picture at any time and says where in
    // the bottom bar for two seconds.
    //
    // Whatever the peer sends is drawn without undefined behaviour and at bounded cost: its
    // coordinates are placed in double precision and the kit clips them; a radius that is not
    // finite stamps nothing.
    // `role`: whether this side hosted or joined, which decides who says the pace word first.
    static void run(SOCKET socket, PeerRole role);
    // The same, with the receive's waits given (how long a silent peer is waited for); their
    // giveUp, if any, ends a frame's wait as "Exit" does, beside the screen's own reasons.
    static void run(SOCKET socket, PeerRole role, const PeerWaits& waits);
    // As the host, which says no word unless the peer does first.
    static void run(SOCKET socket, const PeerWaits& waits);

    // Frames are drawn only where they can differ from the frame on show (app/canvas_frame.h);
    // in full, every frame is drawn whole, the plain way the other is checked against.
    static void composeEveryFrameInFull(bool inFull);

    // The two drawing panes, (W / 2 + 1) x (H - 99), made black by the first run and kept until
    // the program ends; null before. ownPane pixel (x, y) shows at canvas (x, y), friendPane
    // pixel (x, y) at canvas (W / 2 + 1 + x, y).
    static HDC ownPane();
    static HDC friendPane();
};

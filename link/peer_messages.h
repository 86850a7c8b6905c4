// The wire protocol between two linked peers: one StateMessage each way per frame of the
// shared canvas, and at most one CloseNotice, as plain ASCII text with no terminator:
//   state: "%d %d %d %d %d %d %f"  pointerX pointerY leftDown red green blue radius
//   close: "Connection closed\n"   (18 bytes)
#pragma once

#include "platform/win_sockets.h"
#include "platform/win_types.h"

// One peer's state in a frame, as received. Fields the text did not supply stay 0.
struct StateMessage {
    int pointerX = 0;
    int pointerY = 0;
    int leftDown = 0;
    int red = 0;
    int green = 0;
    int blue = 0;
    float radius = 0.0f;

    // The colour to draw with: only the low byte of each received component counts.
    COLORREF color() const;
};

// What one receive yields.
enum class PeerEvent {
    State,        // a StateMessage
    CloseNotice,  // the peer pressed "Exit"
    LinkLost,     // the peer is gone: the connection closed or failed, or stayed silent too long
};

// The bytes received from the peer that have not yet been taken as messages. Bounded whatever
// the peer sends. Empty when the shared canvas starts.
struct PeerInbox {
    static constexpr int capacity = 900;
    char bytes[capacity + 1] = {};
    int length = 0;
};

// One send of the state text, flags 0; the result is ignored.
void sendStateMessage(SOCKET socket, int pointerX, int pointerY, bool leftDown, COLORREF brushColor,
                      float brushRadius);
// One send of the 18 bytes of the close notice; the result is ignored.
void sendCloseNotice(SOCKET socket);
// Takes the next whole message from the inbox, receiving only when none is buffered.
PeerEvent receivePeerMessage(SOCKET socket, PeerInbox& inbox, StateMessage& message);

// Reads a state text as the formatted scan of "%d %d %d %d %d %d %f" does; no undefined
// behaviour for any bytes (numbers out of range do not overflow).
StateMessage parseStateMessage(const char* text, int length);

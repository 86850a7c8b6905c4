// The pacing of the shared canvas's exchange: what each frame sends, and what of the friend's
// it has to draw. Two modes:
//   - LockStep: each frame sends one state message, then waits for one of the friend's
//     (receivePeerMessage with the screen's PeerWaits), so the two copies advance together.
//     The mode of any peer that has not sent the pace word, byte for byte as without it.
//   - Free, between two copies of Quillo: each frame sends its message at once and never
//     waits; it takes every whole message of the friend's that has arrived (link/peer_arrivals.h),
//     and what the kernel cannot take yet waits in an outgoing queue (link/peer_outbox.h).
//
// The switch, by the pace word (link/pace_word.h) after the radius:
//
//   frame | host                                 | joiner
//   ------+--------------------------------------+---------------------------------------
//     1   | send h1; wait for j1                 | send j1 + word; wait for h1
//     2   | j1 had a word: send h2 + word, Free  | send j2; wait for h2
//         | from this frame's take on            |   h2 has a word: Free from frame 3
//     3   | Free                                 | Free (or LockStep for good: no word)
//
// The host's first message goes before it has read anything, so its answer rides on its
// second; a host adds no word for a joiner whose first message had none, and stays in LockStep.
// A word the network delivers apart from its message, at the start of the next bytes, still
// counts for that message: it is then read one frame later, and each switch comes a frame
// later (the host answers on h3 for j1's late word; the joiner, given h2's with h3, is Free
// from frame 4).
// A word anywhere else is framed with its message and means nothing. Both modes read the one
// byte stream in order, and the bytes the lock-step receive holds at the switch are carried
// over, so no message is lost or taken twice across it.
#pragma once

#include <chrono>

#include "link/peer_arrivals.h"
#include "link/peer_messages.h"
#include "link/peer_outbox.h"
#include "platform/win_sockets.h"
#include "platform/win_types.h"

enum class PeerRole { Host, Joiner };
enum class PaceMode { LockStep, Free };

// This side's state in a frame, as its message carries it.
struct OwnState {
    int pointerX = 0;
    int pointerY = 0;
    bool leftDown = false;
    COLORREF brushColor = 0;
    float brushRadius = 0.0f;
};

// What one frame has of the friend's: its states that came, in order (one in LockStep, none or
// more in Free), and then how the link stands. State: it goes on; CloseNotice or LinkLost: it
// ended after those states; GivenUp: this side stopped waiting (LockStep only).
struct FriendFrame {
    PeerEvent event = PeerEvent::State;
    const StateMessage* states = nullptr;
    int count = 0;
};

class PeerExchange {
public:
    // The most friend states one frame yields.
    static constexpr int mostStatesPerFrame = PeerArrivals::mostPerFrame;
    // How long the close may take in Free: the queue, the notice behind it, and the friend's
    // word that it has them all. Exit must end the program within half a second, its save
    // included; a friend a 300 ms round trip away has read the notice well before this.
    static constexpr int closeWithinMs = 250;

    // On the linked socket (borrowed), as the side that hosted or joined; `waits` are the
    // lock-step receive's, and the silence bound of both modes.
    PeerExchange(SOCKET socket, PeerRole role, const PeerWaits& waits);

    // One frame: sends `own`, and yields what of the friend's is to be drawn. The states stay
    // valid until the next call.
    FriendFrame exchange(const OwnState& own);
    // The close notice, after every state message sent. In Free behind the queue, then the
    // sending side is ended, and the friend's bytes are read and dropped until it ends its
    // side too, which a friend in Free does when its exchange yields the notice: closing the
    // socket before would reset a link still delivering. All within closeWithinMs (past it,
    // the friend may find the link lost). Nothing is sent after.
    void close();

    PaceMode mode() const { return mode_; }
    // The bytes sent in Free that the kernel has not taken yet.
    int queuedBytes() const { return outbox_.held(); }

private:
    FriendFrame lockStep(const OwnState& own);
    FriendFrame free(const OwnState& own);
    bool goFree();

    SOCKET socket_;
    PeerRole role_;
    PeerWaits waits_;
    PaceMode mode_ = PaceMode::LockStep;
    int statesReceived_ = 0;  // in LockStep
    bool answerWithWord_ = false;
    PeerInbox inbox_;
    PeerOutbox outbox_;
    PeerArrivals arrivals_;
    StateMessage states_[mostStatesPerFrame];
};

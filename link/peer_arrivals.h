// The free pacing's incoming side (link/peer_exchange.h): each frame takes every whole message
// of the friend's that has arrived, without waiting, up to a bound per frame. The bytes held
// are bounded too; what is beyond the bound stays in the kernel for the next frames.
//
// The friend is lost on what no copy of Quillo sends or does: bytes that cannot be framed as
// its messages, more messages than its frames could have sent (one per 10 ms since the link
// began, and a second's frames to spare), no whole message for the silence bound, or a message
// not whole within it of its first byte.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "link/peer_messages.h"
#include "platform/win_sockets.h"

class PeerArrivals {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int capacity = 64 * 1024;
    // Two seconds of the friend's frames: a friend that stalled for longer is caught up
    // with in a few frames.
    static constexpr int mostPerFrame = 200;
    // One message per frame of the friend's, its frames 10 ms apart at the least. They are
    // counted against a tenth more than that, so that two machines' clocks running apart never
    // make a long link look like a flood.
    static constexpr int friendFrameMs = 10;
    static constexpr double clockSlack = 1.1;
    // Beyond the frames since the link began, for the friend's frames before ours began.
    static constexpr int messagesToSpare = 100;

    PeerArrivals(Clock::time_point linkBegan, int silenceMs);
    // Takes over the bytes the lock-step receive left, and where its message began.
    void carryOver(const PeerInbox& inbox);
    // Up to mostPerFrame whole state messages into `states` (in order), `count` of them, then:
    // State when the link goes on, CloseNotice when the notice came after them, LinkLost when
    // the friend is gone or sent what no copy sends. Never waits.
    PeerEvent take(SOCKET socket, StateMessage* states, int& count);

private:
    // Frames what is held into `states`; false when it stopped at what ended the link.
    bool frameHeld(StateMessage* states, int& count, PeerEvent& ended);
    void dropFront(int length);

    std::vector<char> bytes_;
    int length_ = 0;
    bool wordMayLead_ = false;
    Clock::time_point linkBegan_;
    std::chrono::milliseconds silence_;
    Clock::time_point lastWhole_;
    Clock::time_point lastReceive_;
    std::optional<Clock::time_point> messageBegan_;
    long long statesTaken_ = 0;
};

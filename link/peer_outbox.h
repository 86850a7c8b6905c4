// The free pacing's outgoing bytes (link/peer_exchange.h). Each message is sent at once as far
// as the kernel takes it on the non-blocking socket; what it does not take waits here, in
// order, and goes first in the frames after. Bounded: a friend that reads nothing can make it
// grow only up to the silence bound's worth of frames, after which the link is lost anyway.
#pragma once

#include <chrono>
#include <vector>

#include "platform/win_sockets.h"

class PeerOutbox {
public:
    // Every frame's longest message for as long as the silence bound lasts: 10 s of 10 ms
    // frames, 160 bytes each.
    static constexpr int capacity = 1000 * 160;

    PeerOutbox();
    // Queues the bytes; false (nothing queued) when they would not fit.
    bool add(const char* bytes, int length);
    // Sends what is queued until the kernel takes no more. False when a send failed (the link
    // is gone); a full kernel buffer is no failure.
    bool flush(SOCKET socket);
    // Sends what is queued, waiting for room until `deadline`. True when all went.
    bool flushBy(SOCKET socket, std::chrono::steady_clock::time_point deadline);
    int held() const { return end_ - begin_; }

private:
    std::vector<char> bytes_;
    int begin_ = 0;
    int end_ = 0;
};

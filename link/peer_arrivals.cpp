/*
 * Drains a non-blocking socket into one byte buffer and cuts whole messages off its front, so a
 * caller gets what has arrived without waiting. Each take alternates between framing the held
 * bytes and receiving more, until the socket has nothing left, the per-frame bound is reached or
 * the link ends. Bytes of an unfinished message stay at the front of the buffer for the next call,
 * and two clocks, one for the last whole message and one for the message begun, decide when
 * silence counts as loss.
 */
#include "link/peer_arrivals.h"

#include <cstring>

PeerArrivals::PeerArrivals(Clock::time_point linkBegan, int silenceMs)
    : bytes_(std::size_t(capacity)), linkBegan_(linkBegan),
      silence_(std::chrono::milliseconds(silenceMs)), lastWhole_(Clock::now()),
      lastReceive_(lastWhole_) {}

void PeerArrivals::carryOver(const PeerInbox& inbox) {
    // A length outside the inbox's range counts as nothing held; a valid one, at most 900, fits
    // the buffer.
    const int held = inbox.length > 0 && inbox.length <= PeerInbox::capacity ? inbox.length : 0;
    std::memcpy(bytes_.data(), inbox.bytes, std::size_t(held));
    length_ = held;
    wordMayLead_ = inbox.wordMayLead;
    messageBegan_ = inbox.messageBegan;
    lastReceive_ = inbox.lastReceive;
}

void PeerArrivals::dropFront(int length) {
    std::memmove(bytes_.data(), bytes_.data() + length, std::size_t(length_ - length));
    length_ -= length;
}

bool PeerArrivals::frameHeld(StateMessage* states, int& count, PeerEvent& ended) {
    int at = 0;
    bool goesOn = true;
    while (count < mostPerFrame) {
        const PeerFrame frame = framePeerBytes(bytes_.data() + at, length_ - at, wordMayLead_);
        if (frame.kind == PeerFrameKind::Partial) break;
        if (frame.kind == PeerFrameKind::Unframed) {
            ended = PeerEvent::LinkLost;
            goesOn = false;
            break;
        }
        at += frame.length;
        // An unfinished message never gets here, so its start time stands however many receives
        // add to it.
        messageBegan_.reset();
        if (frame.kind == PeerFrameKind::LateWord) {
            wordMayLead_ = false;
            continue;
        }
        lastWhole_ = Clock::now();
        if (frame.closeNotice) {
            ended = PeerEvent::CloseNotice;
            goesOn = false;
            break;
        }
        StateMessage& state = states[count++];
        state = parseStateMessage(bytes_.data() + at - frame.length, frame.length);
        state.paceVersion = frame.paceVersion;
        // With no byte after the message, its pace word may still open the next receive.
        wordMayLead_ = frame.paceVersion == 0 && at == length_;
        // More than the friend's frames could have sent: a flood, not a copy of Quillo.
        const auto elapsedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(lastWhole_ - linkBegan_).count();
        const auto frames = static_cast<long long>(double(elapsedMs) * clockSlack / friendFrameMs);
        // After 1000 ms, 110 frames plus 100 to spare allow 210 states; the 211th ends the link,
        // though it is already in count.
        if (++statesTaken_ > frames + messagesToSpare) {
            ended = PeerEvent::LinkLost;
            goesOn = false;
            break;
        }
    }
    dropFront(at);
    // Bytes left over came with a receive already made: the next message began then.
    if (length_ > 0 && !messageBegan_) messageBegan_ = lastReceive_;
    return goesOn;
}

PeerEvent PeerArrivals::take(SOCKET socket, StateMessage* states, int& count) {
    count = 0;
    PeerEvent ended = PeerEvent::State;
    for (;;) {
        if (!frameHeld(states, count, ended)) return ended;
        if (count == mostPerFrame) break;  // the rest next frame
        const int room = capacity - length_;
        if (room <= 0) return PeerEvent::LinkLost;  // a message longer than any is no message
        const auto received = recv(socket, bytes_.data() + length_, std::size_t(room), 0);
        if (received == 0) return PeerEvent::LinkLost;
        if (received < 0) {
            if (WSAGetLastError() == WSAEWOULDBLOCK || WSAGetLastError() == WSAEINTR) break;
            return PeerEvent::LinkLost;
        }
        lastReceive_ = Clock::now();
        if (!messageBegan_) messageBegan_ = lastReceive_;
        length_ += int(received);
    }
    const Clock::time_point now = Clock::now();
    // Checked only after draining, so messages that queued up during a long gap between calls
    // still count as signs of life.
    if (now - lastWhole_ >= silence_) return PeerEvent::LinkLost;
    if (messageBegan_ && now - *messageBegan_ >= silence_) return PeerEvent::LinkLost;
    return PeerEvent::State;
}

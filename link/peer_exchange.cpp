#include "link/peer_exchange.h"

#include "link/pace_word.h"
#include "link/socket_wait.h"

PeerExchange::PeerExchange(SOCKET socket, PeerRole role, const PeerWaits& waits)
    : socket_(socket), role_(role), waits_(waits),
      arrivals_(std::chrono::steady_clock::now(), waits.silenceMs) {}

FriendFrame PeerExchange::exchange(const OwnState& own) {
    return mode_ == PaceMode::Free ? free(own) : lockStep(own);
}

FriendFrame PeerExchange::lockStep(const OwnState& own) {
    const bool joinersFirst = role_ == PeerRole::Joiner && statesReceived_ == 0;
    const bool withWord = joinersFirst || answerWithWord_;
    sendStateMessage(socket_, own.pointerX, own.pointerY, own.leftDown, own.brushColor,
                     own.brushRadius, withWord);
    if (answerWithWord_) {
        // The host's answer is out: its take in this frame is already Free's.
        answerWithWord_ = false;
        if (!goFree()) return FriendFrame{PeerEvent::LinkLost, states_, 0};
        int count = 0;
        const PeerEvent event = arrivals_.take(socket_, states_, count);
        return FriendFrame{event, states_, count};
    }
    const PeerEvent event = receivePeerMessage(socket_, inbox_, states_[0], waits_);
    if (event != PeerEvent::State) return FriendFrame{event, states_, 0};
    ++statesReceived_;
    // A word the network split from its message leads the next bytes: it is the word of the
    // message before this one.
    const bool wordOnThis = states_[0].paceVersion != 0;
    const bool wordOnBefore = inbox_.lateWord != 0;
    inbox_.lateWord = 0;
    if (role_ == PeerRole::Host) {
        // The joiner's first message said it, on time or late.
        if ((statesReceived_ == 1 && wordOnThis) || (statesReceived_ == 2 && wordOnBefore))
            answerWithWord_ = true;
    } else {
        // The host's answer, on any message after its first.
        const bool answered =
            (statesReceived_ >= 2 && wordOnThis) || (statesReceived_ >= 3 && wordOnBefore);
        if (answered && !goFree()) return FriendFrame{PeerEvent::LinkLost, states_, 1};
    }
    return FriendFrame{PeerEvent::State, states_, 1};
}

bool PeerExchange::goFree() {
    unsigned long nonBlocking = 1;
    if (ioctlsocket(socket_, FIONBIO, &nonBlocking) != 0) return false;
    arrivals_ = PeerArrivals(std::chrono::steady_clock::now(), waits_.silenceMs);
    arrivals_.carryOver(inbox_);
    inbox_ = PeerInbox{};
    mode_ = PaceMode::Free;
    return true;
}

FriendFrame PeerExchange::free(const OwnState& own) {
    char text[stateTextCapacity];
    const int length = formatStateText(text, own.pointerX, own.pointerY, own.leftDown,
                                       own.brushColor, own.brushRadius, false);
    // A friend that has read nothing for the silence bound's worth of frames is gone.
    const bool sent = outbox_.add(text, length) && outbox_.flush(socket_);
    int count = 0;
    PeerEvent event = arrivals_.take(socket_, states_, count);
    // What came before a failed send is still drawn; a close notice among it says more.
    if (!sent && event == PeerEvent::State) event = PeerEvent::LinkLost;
    // The friend's close waits for this: all it sent has come.
    if (event == PeerEvent::CloseNotice) shutdown(socket_, SD_SEND);
    return FriendFrame{event, states_, count};
}

namespace {

using Clock = std::chrono::steady_clock;

// Reads and drops what the friend sends until it ends its side (or fails), or the deadline.
void drainUntilFriendEnds(SOCKET socket, Clock::time_point deadline) {
    if (!socketFitsSelectSet(socket)) return;
    char dropped[4096];
    for (;;) {
        if (Clock::now() >= deadline) return;
        if (waitForSocket(socket, WaitFor::Readable, deadline) != Readiness::Ready) return;
        const auto received = recv(socket, dropped, sizeof dropped, 0);
        if (received == 0) return;
        if (received < 0 && WSAGetLastError() != WSAEWOULDBLOCK && WSAGetLastError() != WSAEINTR)
            return;
    }
}

}  // namespace

void PeerExchange::close() {
    if (mode_ == PaceMode::LockStep) {
        sendCloseNotice(socket_);
        return;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(closeWithinMs);
    if (!outbox_.add(closeNoticeText, closeNoticeLength) || !outbox_.flushBy(socket_, deadline))
        return;
    // The kernel has it all, but may not have delivered it all: a byte of the friend's that
    // comes once the socket is closed makes the kernel reset the link and drop what is left.
    // A friend in Free ends its side when it reads the notice (below), so the close waits
    // for that, reading what still comes; it ends ours too, after the notice.
    shutdown(socket_, SD_SEND);
    drainUntilFriendEnds(socket_, deadline);
}

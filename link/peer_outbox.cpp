/*
 * Keeps the unsent bytes of one buffer between begin_ and end_. add appends at end_, and flush
 * sends from begin_ and moves it forward by what the kernel took. flushBy alternates flush with
 * waits for a writable socket until nothing is held or time runs out.
 */
#include "link/peer_outbox.h"

#include <cstring>

#include "link/socket_wait.h"

PeerOutbox::PeerOutbox() : bytes_(std::size_t(capacity)) {}

bool PeerOutbox::add(const char* bytes, int length) {
    if (length <= 0) return true;
    if (held() + length > capacity) return false;
    if (end_ + length > capacity) {
        // Moved to the front only when the tail has no room, so most frames copy nothing.
        std::memmove(bytes_.data(), bytes_.data() + begin_, std::size_t(held()));
        end_ -= begin_;
        begin_ = 0;
    }
    std::memcpy(bytes_.data() + end_, bytes, std::size_t(length));
    end_ += length;
    return true;
}

bool PeerOutbox::flush(SOCKET socket) {
    while (held() > 0) {
        const auto sent = send(socket, bytes_.data() + begin_, std::size_t(held()), 0);
        if (sent < 0) return WSAGetLastError() == WSAEWOULDBLOCK || WSAGetLastError() == WSAEINTR;
        if (sent == 0) return true;
        begin_ += int(sent);
    }
    // Starts the next add at the front again, so it needs no move.
    begin_ = end_ = 0;
    return true;
}

bool PeerOutbox::flushBy(SOCKET socket, std::chrono::steady_clock::time_point deadline) {
    using Clock = std::chrono::steady_clock;
    for (;;) {
        if (!flush(socket)) return false;
        if (held() == 0) return true;
        // Checked after flush, so even a deadline already past gets one attempt. A socket outside
        // the select set would be reported Ready at once, and this loop would spin.
        if (Clock::now() >= deadline || !socketFitsSelectSet(socket)) return false;
        if (waitForSocket(socket, WaitFor::Writable, deadline) == Readiness::Failed) return false;
    }
}

/*
 * Waits on one socket with select, cut into slices so that giveUp can be asked between them.
 */
#include "link/socket_wait.h"

namespace {

using Clock = std::chrono::steady_clock;

// How often giveUp is asked while a wait lasts.
constexpr auto giveUpAskedEvery = std::chrono::milliseconds(50);

}  // namespace

Readiness waitForSocket(SOCKET socket, WaitFor what, Clock::time_point deadline,
                        const std::function<bool()>& giveUp) {
    if (giveUp && giveUp()) return Readiness::GivenUp;
    if (!socketFitsSelectSet(socket)) return Readiness::Ready;
    for (;;) {
        // In slices short enough for giveUp to be asked in time; to the deadline without it.
        const Clock::time_point now = Clock::now();
        const bool lastSlice = !giveUp || deadline <= now + giveUpAskedEvery;
        // With giveUp and 120 ms left, the slices last about 50, 50 and 20 ms; only the last may
        // report TimedOut.
        const Clock::time_point until = lastSlice ? deadline : now + giveUpAskedEvery;
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - now);
        // A deadline already past gives a zero time-out: select still looks once, so a ready
        // socket is reported as Ready.
        const long long us = left.count() > 0 ? left.count() : 0;
        // Built anew each turn, because select overwrites the set and may change the time-out.
        fd_set set;
        FD_ZERO(&set);
        FD_SET(socket, &set);
        timeval timeout{};
        timeout.tv_sec = time_t(us / 1000000);
        timeout.tv_usec = suseconds_t(us % 1000000);
        fd_set* readable = what == WaitFor::Readable ? &set : nullptr;
        fd_set* writable = what == WaitFor::Writable ? &set : nullptr;
        const int ready = select(socket + 1, readable, writable, nullptr, &timeout);
        if (ready > 0) return Readiness::Ready;
        if (ready < 0 && WSAGetLastError() != WSAEINTR) return Readiness::Failed;
        if (ready == 0 && lastSlice) return Readiness::TimedOut;
        if (giveUp && giveUp()) return Readiness::GivenUp;
    }
}

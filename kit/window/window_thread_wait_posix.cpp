// The window thread's sleep on POSIX: in ppoll() on an eventfd, written by the other threads
// when there is work (a frame, a job, an event of ours), and on the display connection. Waking
// the thread costs one write, not a message through the display.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>

#include "kit/core/clock.h"
#include "kit/window/window_thread.h"
#include "kit/window/window_thread_state.h"

namespace windowthread {

namespace {

// Made on first use, by whichever thread wakes first; never closed.
int wakeFd() {
    static const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd;
}

// Sleeps in ppoll on the eventfd, and on the display when `watchDisplay`, for at most waitUs
// (-1: no end); returns ppoll's answer, with the display's readiness in `displaySent`.
int sleepOn(bool watchDisplay, std::int64_t waitUs, bool& displaySent) {
    ThreadState& s = state();
    pollfd sources[2] = {{wakeFd(), POLLIN, 0}, {s.displayFd, POLLIN, 0}};
    const timespec wait{time_t(std::max<std::int64_t>(waitUs, 0) / 1'000'000),
                        long(std::max<std::int64_t>(waitUs, 0) % 1'000'000) * 1000};
    const int ready =
        ppoll(sources, nfds_t(watchDisplay ? 2 : 1), waitUs < 0 ? nullptr : &wait, nullptr);
    ++s.wakeUps;
    if (ready > 0 && (sources[0].revents & POLLIN) != 0) {
        std::uint64_t wakes = 0;
        if (read(wakeFd(), &wakes, sizeof wakes) < 0) {
            // Another wait took the wake first.
        }
    }
    displaySent = ready > 0 && watchDisplay && sources[1].revents != 0;
    return ready;
}

}  // namespace

// Woken when there is work; no tick of its own.
const int kIdleWaitMs = -1;

void wakeForOwnEvent() { windowThreadWake(); }

// Ticks keep to the grid 10 ms apart from the thread's start.
Uint64 tickAfterAsk(Uint64 nowMs, Uint64 gridStartMs, Uint64 /*lastTickMs*/) {
    return gridStartMs + ((nowMs - gridStartMs) / kFrameIntervalMs + 1) * kFrameIntervalMs;
}

// Events the display connection has already read must be handled first: poll() would not see
// them. Each pump costs a read of the connection that mostly finds nothing, so there is one
// after the sleep only when the display woke the thread, and one before it only when the
// display may have been read since the last pump (`displayUsed`): any call that talks to the
// display can read its events off the connection on the way, uploads and window calls among
// them.
bool waitForWork(int timeoutMs, bool displayUsed, bool mayWaitForFrame) {
    ThreadState& s = state();
    const std::int64_t quietUntil =
        mayWaitForFrame && s.displayFd >= 0 ? s.displayQuietUntilUs.load() : 0;
    const std::int64_t quietLeft = quietUntil != 0 ? quietUntil - kitclock::realNowUs() : 0;
    const bool quiet = quietLeft > 0;
    if (displayUsed && !quiet) {
        SDL_PumpEvents();
        displayUsed = false;
    }
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return displayUsed;
    std::int64_t waitUs = timeoutMs < 0 ? -1 : std::int64_t(timeoutMs) * 1000;  // -1: no end
    if (quiet && (waitUs < 0 || quietLeft < waitUs)) waitUs = quietLeft;
    bool displaySent = false;
    sleepOn(s.displayFd >= 0 && !quiet, waitUs, displaySent);
    if (quiet) {
        if (kitclock::realNowUs() < quietUntil) return displayUsed;  // woken for something else
        // The frame is nearly due: what the display sent meanwhile, in one go.
        pollfd display{s.displayFd, POLLIN, 0};
        if (displayUsed || poll(&display, 1, 0) > 0) SDL_PumpEvents();
        return false;
    }
    if (displaySent) SDL_PumpEvents();
    return displayUsed;
}

}  // namespace windowthread

void windowThreadWake() {
    const std::uint64_t one = 1;
    if (write(windowthread::wakeFd(), &one, sizeof one) < 0) {
        // The counter is full: the thread is awake anyway.
    }
}

void windowThreadPresentSoon() {
    if (!windowthread::state().tickWanted.exchange(true)) windowThreadWake();
}

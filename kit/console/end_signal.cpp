#include "kit/console/end_signal.h"

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include "kit/console/console.h"
#ifdef _WIN32
#include "platform/windows_headers.h"
#endif

namespace {

// The first request; a signal handler stores Signal into it.
std::atomic<int> requested{int(EndRequest::None)};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");
std::atomic<bool> caught{false};

// True for the first request, which is kept.
bool noteRequest(EndRequest why) {
    int none = int(EndRequest::None);
    return requested.compare_exchange_strong(none, int(why));
}

#ifdef _WIN32
// Windows sends no SIGTERM, and its SIGINT is the C library's copy of a console event: the
// console's control events (Ctrl+C, Ctrl+Break, its window closed) are caught instead. Each
// comes on a thread the system starts for it, where the console can be released at once.
BOOL WINAPI onControlEvent(unsigned long event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;  // log-off and shut-down: the default
    noteRequest(EndRequest::Signal);
    kitconsole::release();
    // The process ends once this returns from a close: the screen gets a few seconds to end as
    // "Exit" ends (the system allows five), and the process ends sooner when it does.
    if (event == CTRL_CLOSE_EVENT) Sleep(4000);
    return TRUE;
}

void startCatching() { SetConsoleCtrlHandler(onControlEvent, TRUE); }
#else

// The handler may only do what is async-signal-safe: set the flag and wake the watcher through
// a pipe. The watcher, an ordinary thread, does the rest.
int wakeWrite = -1;

void onEndSignal(int) {
    const int saved = errno;
    noteRequest(EndRequest::Signal);
    const char byte = 1;
    if (wakeWrite >= 0) (void)!write(wakeWrite, &byte, 1);
    errno = saved;
}

void watch(int wakeRead) {
    char byte;
    while (read(wakeRead, &byte, 1) < 0 && errno == EINTR) {
    }
    // A screen waiting for a key would otherwise wait on; no key counts after this signal.
    kitconsole::release();
}

void startCatching() {
    int wake[2];
    if (pipe(wake) != 0) return;  // no watcher: the signals keep their default
    wakeWrite = wake[1];
    // Never joined: it waits for the one signal for as long as the process runs.
    std::thread(watch, wake[0]).detach();
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // other blocking calls go on; the flag is polled
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // The terminal that started Quillo was closed: the drawing is kept as on SIGTERM.
    sigaction(SIGHUP, &action, nullptr);
}
#endif

}  // namespace

bool endSignalArrived() {
    static std::once_flag started;
    std::call_once(started, [] {
        startCatching();
        caught.store(true);
    });
    return endRequested() != EndRequest::None;
}

EndRequest endRequested() { return EndRequest(requested.load()); }

bool endRequestsCaught() { return caught.load(); }

void requestEnd(EndRequest why) {
    if (why == EndRequest::None) return;
    noteRequest(why);
    // A screen waiting for a key would otherwise wait on; no key counts after this request.
    kitconsole::release();
}

#include "kit/boxes/box_process.h"

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// The program's process id while the thread shows a box, else 0. A forked child starts as a
// copy of the thread that forked, so the handler below reads the forking thread's value.
thread_local pid_t tiedTo = 0;

// Runs in every child right after fork, where only async-signal-safe calls are allowed.
void tieChild() {
    if (tiedTo == 0) return;
    // The death signal is sent when the thread that forked ends: that thread waits in the box
    // for this child, so it ends first only when the whole program does. SIGKILL, because the
    // child keeps the program's handlers for the end signals, which would only set a flag.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The program ended between the fork and the line above: no signal will come.
    if (getppid() != tiedTo) _exit(1);
}

}  // namespace

BoxProcessTied::BoxProcessTied() {
    static const bool registered = pthread_atfork(nullptr, nullptr, tieChild) == 0;
    (void)registered;
    tiedTo = getpid();
}

// Ties do not nest: SDL runs nothing of ours while its box waits.
BoxProcessTied::~BoxProcessTied() { tiedTo = 0; }

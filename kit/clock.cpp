/*
 * Answers time and sleep requests from the steady clock or from a counter that sleeps advance, as
 * a flag read at each call decides.
 */
#include "kit/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace kitclock {
namespace {
std::atomic<bool> virtualOn{false};
std::atomic<std::int64_t> virtualNowMs{0};
}  // namespace

std::int64_t nowMs() {
    if (virtualOn) return virtualNowMs;
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void sleepMs(std::int64_t delayMs) {
    if (delayMs <= 0) return;
    if (virtualOn) {
        virtualNowMs += delayMs;
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
}

// Switching leaves the virtual time as it was: turned on again, it resumes where it stood.
void setVirtual(bool on) { virtualOn = on; }
bool isVirtual() { return virtualOn; }

}  // namespace kitclock

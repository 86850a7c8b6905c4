#include "kit/core/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace kitclock {
namespace {
std::atomic<bool> virtualOn{false};
std::atomic<std::int64_t> virtualNowUs{0};

std::chrono::steady_clock::time_point realTimeOf(std::int64_t us) {
    return std::chrono::steady_clock::time_point(std::chrono::microseconds(us));
}
}  // namespace

std::int64_t nowUs() {
    if (virtualOn) return virtualNowUs;
    return realNowUs();
}

std::int64_t realNowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t nowMs() { return nowUs() / 1000; }

void sleepMs(std::int64_t delayMs) {
    if (delayMs <= 0) return;
    if (virtualOn) {
        virtualNowUs += delayMs * 1000;
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
}

void sleepUntilUs(std::int64_t deadlineUs) {
    if (virtualOn) {
        std::int64_t now = virtualNowUs;
        while (now < deadlineUs && !virtualNowUs.compare_exchange_weak(now, deadlineUs)) {
        }
        return;
    }
    // One sleep can end early: on Windows it is counted in whole milliseconds, rounded down, so
    // a 10 ms frame would end after 9.3 and the next deadline would look more than a frame
    // away. The contract is the deadline itself.
    while (nowUs() < deadlineUs) std::this_thread::sleep_until(realTimeOf(deadlineUs));
}

void setVirtual(bool on) { virtualOn = on; }
bool isVirtual() { return virtualOn; }

}  // namespace kitclock

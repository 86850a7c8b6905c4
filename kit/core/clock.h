// The kit's clock. Pauses and frame pacing go through it, so that tests can run them on a
// virtual clock: there a sleep returns at once and only advances the virtual time.
#pragma once

#include <cstdint>

namespace kitclock {

// Microseconds and milliseconds on a monotonic clock (or the virtual clock, when it is on).
std::int64_t nowUs();
std::int64_t nowMs();
// Microseconds on the monotonic clock, virtual or not: for threads that wait in real time.
std::int64_t realNowUs();
// Sleeps for delayMs (nothing for 0 or less), or advances the virtual clock.
void sleepMs(std::int64_t delayMs);
// Sleeps until nowUs() reaches deadlineUs (at once when it has), or advances the virtual clock
// to it. Sleeping to a deadline rather than for a delay keeps a late wake-up from adding up.
void sleepUntilUs(std::int64_t deadlineUs);

void setVirtual(bool on);
bool isVirtual();

}  // namespace kitclock

// The kit's clock. Pauses and frame pacing go through it, so that tests can run them on a
// virtual clock: there a sleep returns at once and only advances the virtual time.
#pragma once

#include <cstdint>

namespace kitclock {

// Milliseconds on a monotonic clock (or the virtual clock, when it is on).
std::int64_t nowMs();
// Sleeps for delayMs (nothing for 0 or less), or advances the virtual clock.
void sleepMs(std::int64_t delayMs);

void setVirtual(bool on);
bool isVirtual();

}  // namespace kitclock

// Waiting on the linked socket within a deadline, for the lock-step receive and for the free
// pacing's flush and close.
#pragma once

#include <chrono>
#include <functional>

#include "platform/win_sockets.h"

enum class Readiness { Ready, TimedOut, Failed, GivenUp };
enum class WaitFor { Readable, Writable };

// Waits until `socket` is ready for `what` or `deadline` passes. `giveUp`, when given, is
// asked first and then at least every 50 ms while the wait lasts: true ends it as GivenUp.
// A signal's interruption is waited through. A socket that does not fit a select set cannot be
// waited on with a time-out: Ready at once (a blocking call after it then simply blocks).
Readiness waitForSocket(SOCKET socket, WaitFor what, std::chrono::steady_clock::time_point deadline,
                        const std::function<bool()>& giveUp = {});

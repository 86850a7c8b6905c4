// SIGTERM and SIGINT: left to kill the process until the flag is first asked for, then caught
// into it, and a wait for a key ends with them. Each case runs in a child process of its own.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "kit/console.h"
#include "kit/end_signal.h"

namespace {

// The child's verdict as its exit status: 0 when the signal was caught, the flag set and a
// waiting key read ended; 1, 2 or 3 for the first of these that failed.
[[noreturn]] void catchAndReport(int signalNumber) {
    if (endSignalArrived()) _exit(1);  // nothing has arrived yet
    auto key = std::async(std::launch::async, [] { return kitconsole::readChar(); });
    raise(signalNumber);
    if (!endSignalArrived()) _exit(2);
    if (key.wait_for(std::chrono::seconds(5)) != std::future_status::ready || key.get() != -1) {
        _exit(3);
    }
    _exit(0);
}

class EndSignal : public testing::TestWithParam<int> {};

TEST_P(EndSignal, KillsUntilAskedForThenSetsTheFlagAndEndsAWaitForAKey) {
    EXPECT_EXIT(raise(GetParam()), testing::KilledBySignal(GetParam()), "");
    EXPECT_EXIT(catchAndReport(GetParam()), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignal, testing::Values(SIGTERM, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "Term" : "Interrupt");
                         });

}  // namespace

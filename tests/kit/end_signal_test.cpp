// SIGTERM and SIGINT: left to kill the process until the flag is first asked for, then caught
// into it, and a wait for a key ends with them. Each case runs in a child process of its own.
#include <gtest/gtest.h>

#include <signal.h>
#ifdef _WIN32
#include <stdlib.h>
#else
#include <unistd.h>
#endif

#include <chrono>
#include <future>

#include "kit/console/console.h"
#include "kit/console/end_signal.h"
#ifdef _WIN32
#include "platform/windows_headers.h"
#endif

namespace {

#ifdef _WIN32
// Windows: Ctrl+C on the console stands for both signals. Each child first takes a console of
// its own, so that the event it sends itself reaches no other process (the test's parent
// shares its console otherwise).
void ownConsole() {
    // The kit has a FreeConsole of its own; the system's is looked up by name.
    using ConsoleCall = int(__stdcall*)();
    void* const freeConsole =
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "FreeConsole"));
    if (freeConsole != nullptr) reinterpret_cast<ConsoleCall>(freeConsole)();
    if (!AllocConsole()) _exit(4);
}

void pressCtrlC() {
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) _exit(5);
}

[[noreturn]] void pressCtrlCUncaught() {
    ownConsole();
    pressCtrlC();
    Sleep(5000);  // the system's own handler ends the process meanwhile
    _exit(6);
}

// The child's verdict as its exit status: `caught` when the event was caught, the flag set and a
// waiting key read ended; 1, 2 or 3 for the first of these that failed (4 and 5: no console).
// Not 0: Wine's own handler ends an uncaught Ctrl+C with 0.
constexpr int caught = 10;

[[noreturn]] void catchAndReport() {
    ownConsole();
    if (endSignalArrived()) _exit(1);  // nothing has arrived yet
    auto key = std::async(std::launch::async, [] { return kitconsole::readChar(); });
    pressCtrlC();
    // The handler runs on a thread of the system's own, a moment later.
    for (int waited = 0; waited < 5000 && !endSignalArrived(); waited += 10) Sleep(10);
    if (!endSignalArrived()) _exit(2);
    if (key.wait_for(std::chrono::seconds(5)) != std::future_status::ready || key.get() != -1) {
        _exit(3);
    }
    _exit(caught);
}

// The system's own handler ends the process: with STATUS_CONTROL_C_EXIT on Windows, with 0
// under Wine. The child itself never exits 0 on that path.
bool endedByCtrlC(int status) { return status == int(0xC000013AU) || status == 0; }

TEST(EndSignal, CtrlCEndsTheProcessUntilAskedForThenSetsTheFlagAndEndsAWaitForAKey) {
    EXPECT_EXIT(pressCtrlCUncaught(), endedByCtrlC, "");
    EXPECT_EXIT(catchAndReport(), testing::ExitedWithCode(caught), "");
}

#else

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
#endif

}  // namespace

// The window thread on a real X server through a long linked run: after a warm-up, its frames
// allocate nothing while the user does nothing, and while the pointer moves nothing but what
// the display connection allocates for each X event it reads; with nothing to do, its ticks
// allocate nothing either. Its CPU per frame is printed for the record (figures, not asserts).
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "harness.h"
#include "kit/window/window_thread.h"
#include "long_run_canvas.h"
#include "support/malloc_hooks.h"
#include "x_long_run.h"
#include "x_test_client.h"

namespace {

using longrun::LongRun;

std::atomic<bool> counting{false};
std::atomic<long> windowThreadAllocations{0};
thread_local bool onTheWindowThread = false;

#if defined(QUILLO_HAS_MALLOC_HOOKS)
void countAllocation(const volatile void*, std::size_t) {
    if (onTheWindowThread && counting.load(std::memory_order_relaxed)) ++windowThreadAllocations;
}
void ignoreFree(const volatile void*) {}
#endif

// A dot of the friend's for frame n, somewhere new in the friend pane each frame, so that
// every frame changes what the window shows.
int formatDot(char* text, std::size_t room, long n) {
    return std::snprintf(text, room, "%d %d 1 %d %d %d 1.000000", 2 + int(n % 100),
                         2 + int(n / 100 % 90), int(n % 256), int(n / 256 % 256), 200);
}

double threadCpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

class WindowThreadOnX : public LongRun {
protected:
    char got[1024];
    char text[128];
    long frame = 0;

    // One linked frame: the friend's message out, the screen's answer back.
    void exchangeFrame() {
        const int length = formatDot(text, sizeof text, frame++);
        sendAll(text, std::size_t(length));
        ASSERT_GT(receiveSome(got, sizeof got, 5000), 0u) << "frame " << frame;
    }
};

// Without AddressSanitizer's hooks (a Release build) the run only prints the CPU figures.
TEST_F(WindowThreadOnX, FramesAllocateNothingWhenIdleAndOnlyPerXEventWhenThePointerMoves) {
    clockid_t windowThreadClock{};
    ASSERT_TRUE(windowThreadRun([&] {
        onTheWindowThread = true;
        pthread_getcpuclockid(pthread_self(), &windowThreadClock);
    }));
    const auto window = xlongrun::display->findWindow("^Quillo$");
    ASSERT_TRUE(window.has_value());
    // The test's own connection, to move the pointer over the window as a user would.
    XTestClient pointer(xlongrun::display->name());
    ASSERT_TRUE(pointer.ok());
    auto movePointer = [&](long n) {
        pointer.moveOver(window->id(), 10 + int(n % 200), 10 + int(n / 200 % 150));
    };

#if defined(QUILLO_HAS_MALLOC_HOOKS)
    __sanitizer_install_malloc_and_free_hooks(countAllocation, ignoreFree);
#endif
    start(PeerWaits{});
    ASSERT_GT(receiveSome(got, sizeof got, 5000), 0u);
    // The warm-up: fonts, glyphs, buffers and every path of a frame, with and without events.
    for (int n = 0; n < 1000; ++n) {
        if (n % 2 == 0) movePointer(n);
        exchangeFrame();
    }

    // Each phase moves the pointer or not, and exchanges frames or not. The last only moves the
    // pointer: what reading its X events costs by itself, with no frame shown.
    constexpr long kSteps = 2000;
    struct Phase {
        const char* what;
        bool pointerMoves;
        bool framesRun;
        long allocations = 0;
        double cpuMicrosPerStep = 0;
    };
    // The last phase has neither: a second of the thread's own ticks and waits.
    Phase phases[] = {{"idle frames", false, true},
                      {"frames, pointer moving", true, true},
                      {"pointer moving alone", true, false},
                      {"nothing happening", false, false}};
    for (Phase& phase : phases) {
        windowThreadAllocations = 0;
        const double cpuBefore = threadCpuSeconds(windowThreadClock);
        counting = true;
        for (long n = 0; n < kSteps; ++n) {
            if (phase.pointerMoves) movePointer(n);
            if (phase.framesRun) exchangeFrame();
        }
        if (!phase.pointerMoves && !phase.framesRun)
            std::this_thread::sleep_for(std::chrono::seconds(1));
        // The thread takes in what is still on its way before the count ends.
        pointer.sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        windowThreadFence();
        counting = false;
        phase.allocations = windowThreadAllocations.load();
        phase.cpuMicrosPerStep =
            (threadCpuSeconds(windowThreadClock) - cpuBefore) * 1e6 / double(kSteps);
        std::printf("window thread, %s: %.1f us CPU a step", phase.what, phase.cpuMicrosPerStep);
#if defined(QUILLO_HAS_MALLOC_HOOKS)
        std::printf(", %ld allocations in %ld steps (%.3f a step)", phase.allocations, kSteps,
                    double(phase.allocations) / double(kSteps));
#endif
        std::printf("\n");
    }
#if !defined(QUILLO_HAS_MALLOC_HOOKS)
    GTEST_SKIP() << "allocations are counted through AddressSanitizer's hooks";
#else
    __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);

    // A frame's own path allocates nothing. On a heavily loaded machine the display connection
    // now and then reads something in while SDL looks for events (inside xcb, about once in 50
    // frames, seen with sixteen busy loops beside the test); a frame that allocated would count
    // at least one per frame (before the upload of our own: about five).
    EXPECT_LT(phases[0].allocations, kSteps / 20) << "allocations in " << kSteps << " idle frames";
    EXPECT_EQ(phases[3].allocations, 0) << "allocations in a second of ticks with nothing to show";
    // Reading an X event allocates it (the display connection hands each event over in a block
    // of its own, XInput's events their data too): with frames, no more than without.
    EXPECT_GT(phases[2].allocations, 0) << "the pointer's moves reached the window thread";
    EXPECT_LE(phases[1].allocations, phases[2].allocations + phases[2].allocations / 100)
        << "frames with the pointer moving allocate beyond what reading the X events costs";
#endif
}

}  // namespace

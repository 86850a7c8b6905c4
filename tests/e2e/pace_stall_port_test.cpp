// One of two linked copies stopped (SIGSTOP) for three seconds while the other draws a line, as a
// machine that stalls for a moment does: the drawing side's own pane shows the whole line while
// the other is stopped, and the stopped side shows it in its friend pane within a second of
// going on.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "linked_pair.h"

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

constexpr auto stoppedFor = 3s;
constexpr auto catchUpWithin = 1s;
// The line: along y from x0 to x1. The dot of radius 1 at (x, y) inks columns x - 1 and x of
// rows y - 1 and y; row y - 1 is looked at, from x0 to x1 - 1.
constexpr int lineY = 200, lineX0 = 60, lineX1 = 360, friendPaneLeft = 400;

bool wholeLineIn(const Screenshot& shot, int paneLeft) {
    return inkIn(shot, paneLeft + lineX0, lineY - 1, paneLeft + lineX1, lineY) == lineX1 - lineX0;
}

class OneSideStopped : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { SKIP_WITHOUT_OWN_NETWORK(); }
};

TEST_P(OneSideStopped, TheOtherDrawsOnAndTheStoppedOneCatchesUp) {
    const bool hostStopped = GetParam();
    LinkedPair pair(linuxCopy("host"), linuxCopy("join"));
    ASSERT_NO_FATAL_FAILURE(pair.link());
    Running& stopped = hostStopped ? pair.host() : pair.join();
    Running& drawing = hostStopped ? pair.join() : pair.host();
    // Pointers over the bar, where no ring or pointer image covers a pane.
    stopped.window()->moveMouse(500, 560);
    drawing.window()->moveMouse(500, 560);
    std::this_thread::sleep_for(300ms);

    ASSERT_EQ(::kill(stopped.program().pid(), SIGSTOP), 0);
    const auto stoppedAt = Clock::now();
    stroke(drawing, lineX0, lineY, lineX1, lineY);
    drawing.window()->moveMouse(500, 560);
    const auto own = drawing.window()->captureUntil(
        [](const Screenshot& shot) { return wholeLineIn(shot, 0); }, 1s);
    const bool shownWhileStopped = Clock::now() - stoppedAt < stoppedFor;
    if (own) own->savePng(artifactDir() / "own-pane-while-stopped.png");
    std::this_thread::sleep_until(stoppedAt + stoppedFor);
    ASSERT_EQ(::kill(stopped.program().pid(), SIGCONT), 0);
    const auto resumed = Clock::now();
    EXPECT_TRUE(own && wholeLineIn(*own, 0)) << "the drawing side's own pane waited";
    EXPECT_TRUE(shownWhileStopped) << "the look at the own pane came too late to tell";

    const auto mirrored = stopped.window()->captureUntil(
        [](const Screenshot& shot) { return wholeLineIn(shot, friendPaneLeft); }, 5s);
    const double seconds = std::chrono::duration<double>(Clock::now() - resumed).count();
    if (mirrored) mirrored->savePng(artifactDir() / "friend-pane-after-going-on.png");
    std::printf("%s stopped for 3 s: the line in its friend pane %.2f s after going on\n",
                hostStopped ? "host" : "joiner", seconds);
    ASSERT_TRUE(mirrored && wholeLineIn(*mirrored, friendPaneLeft)) << stopped.program().report();
    EXPECT_LE(seconds, std::chrono::duration<double>(catchUpWithin).count());
    // Both still linked.
    EXPECT_TRUE(comesToShow(*drawing.window(), canvasShown, 1s));
}

INSTANTIATE_TEST_SUITE_P(StoppedSides, OneSideStopped, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "HostStopped" : "JoinerStopped");
                         });

}  // namespace

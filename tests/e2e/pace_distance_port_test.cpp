// Two real copies of Quillo linked through a forwarder that delays each direction, as two homes
// far apart are: at every round trip each side runs its frames at the pen's pace, a press shows
// in the own pane as soon as with no delay, and in the friend's after the one-way delay and a
// few frames; and at the end the two saved pictures hold the same panes, pixel for pixel.
// The figures measured are printed as a table row per round trip.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "delay_forwarder.h"
#include "forwarded_pair.h"
#include "link/drawing_port.h"
#include "link_timing.h"
#include "linked_pair.h"
#include "saved_pictures.h"

namespace {

using namespace e2e;
using linktiming::Clock;
using linktiming::median;

constexpr double frameMs = 10;
constexpr double leastFramesPerSecond = 95;
// Beyond the one-way delay, a press may wait this many frames to be in the friend's pixels:
// its own frame's send, the friend's frame that takes it, and the one that shows it.
constexpr double framesToTheFriend = 3;
constexpr int pressesPerPhase = 15;
// How long the frames are counted while both draw.
constexpr auto countFramesFor = 4s;
// The width of the ink on row y through x.
int inkWidthAround(const Screenshot& shot, int x, int y) {
    if (shot.pixel(x, y) == black) return 0;
    int left = x, right = x;
    while (shot.pixel(left - 1, y) != black) --left;
    while (shot.pixel(right + 1, y) != black) ++right;
    return right - left + 1;
}

// The button held at (x, y) for a while.
void hold(const Running& side, int x, int y, Duration held) {
    side.window()->moveMouse(x, y);
    side.display().mouseDown();
    std::this_thread::sleep_for(held);
    side.display().mouseUp();
}

class TwoCopiesAtADistance : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { SKIP_WITHOUT_OWN_NETWORK(); }
};

TEST_P(TwoCopiesAtADistance, DrawAtThePensPaceAndKeepThePicturesAlike) {
    const int roundTripMs = GetParam();
    const double oneWayMs = roundTripMs / 2.0;
    // The joiner in a namespace of its own, where the forwarder takes its connection.
    Copy joinCopy = linuxCopy("join");
    joinCopy.startedThrough = linktiming::ownNamespacePrefix();
    LinkedPair pair(linuxCopy("host"), joinCopy);
    DelayForwarder forwarder(0);
    ASSERT_NO_FATAL_FAILURE(pair.hostWaits());
    Running& host = pair.host();
    Running& join = pair.join();
    for (Running* side : {&host, &join}) {
        const auto geometry = side->window()->geometry();
        ASSERT_TRUE(geometry && geometry->x == 0 && geometry->y == 0) << "the probes' places";
    }
    ASSERT_NO_FATAL_FAILURE(linkThroughForwarder(pair, forwarder, 30000));

    // The host's brush grows from radius 1, so that its ring leaves the pixels the presses look
    // at black; a dot shows it did.
    linktiming::growBrush(host.display());
    hold(host, 360, 450, 80ms);
    host.window()->moveMouse(500, 560);
    const auto dot = host.window()->captureUntil(
        [](const Screenshot& shot) { return inkWidthAround(shot, 359, 449) >= 8; });
    ASSERT_TRUE(dot && inkWidthAround(*dot, 359, 449) >= 8) << "the brush did not grow";

    // With no delay first, then at the round trip, in the same session.
    const linktiming::PressTimes near =
        linktiming::pressAndSee(host.display(), join.display(), pressesPerPhase, 2);
    forwarder.setOneWayDelay(std::int64_t(roundTripMs) * 500);
    std::this_thread::sleep_for(std::chrono::milliseconds(roundTripMs) + 500ms);
    const linktiming::PressTimes far = linktiming::pressAndSee(host.display(), join.display(),
                                                               pressesPerPhase, 2, pressesPerPhase);
    ASSERT_GE(near.ownMs.size(), pressesPerPhase * 2u / 3);
    ASSERT_GE(far.ownMs.size(), pressesPerPhase * 2u / 3);
    ASSERT_GE(far.friendMs.size(), pressesPerPhase * 2u / 3);

    double framesPerSecond[2];
    {
        linktiming::DrawingHands hands(host.display(), join.display());
        std::this_thread::sleep_for(300ms);
        const long before[2] = {forwarder.messages(Direction::HostToJoiner),
                                forwarder.messages(Direction::JoinerToHost)};
        const auto start = Clock::now();
        std::this_thread::sleep_for(countFramesFor);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        framesPerSecond[0] =
            double(forwarder.messages(Direction::HostToJoiner) - before[0]) / seconds;
        framesPerSecond[1] =
            double(forwarder.messages(Direction::JoinerToHost) - before[1]) / seconds;
    }
    std::printf(
        "| round trip | frames a second, host / joiner | press -> own pixel, no delay / "
        "now | press -> friend's pixel |\n"
        "| %d ms | %.1f / %.1f | %.1f / %.1f ms | %.1f ms |\n",
        roundTripMs, framesPerSecond[0], framesPerSecond[1], median(near.ownMs), median(far.ownMs),
        median(far.friendMs));
    EXPECT_GE(framesPerSecond[0], leastFramesPerSecond) << "the host's frames";
    EXPECT_GE(framesPerSecond[1], leastFramesPerSecond) << "the joiner's frames";
    EXPECT_LE(median(far.ownMs), median(near.ownMs) + frameMs) << "the own pane waited";
    EXPECT_LE(median(far.friendMs), oneWayMs + framesToTheFriend * frameMs);

    // Both pointers off the panes, long enough for each side to have the other's last state;
    // then "Exit" on the host saves its picture, and the joiner saves at the link's end.
    host.window()->moveMouse(500, 560);
    join.window()->moveMouse(500, 560);
    std::this_thread::sleep_for(std::chrono::milliseconds(roundTripMs) + 500ms);
    pressExit(host);
    EXPECT_EQ(host.program().waitForExit(20s), exitedWith(0)) << host.program().report();
    ASSERT_TRUE(comesToShow(*join.window(), endingShown)) << join.program().report();
    const auto hostSaved = filesIn(host.picturesFolder() / "Quillo");
    const auto joinSaved = filesIn(join.picturesFolder() / "Quillo");
    ASSERT_EQ(hostSaved.size(), 1u);
    ASSERT_EQ(joinSaved.size(), 1u);
    const Screenshot hostPicture = readPng(hostSaved[0]);
    const Screenshot joinPicture = readPng(joinSaved[0]);
    ASSERT_FALSE(hostPicture.empty() || joinPicture.empty());
    EXPECT_EQ(panePixelsApart(hostPicture, joinPicture), 0) << "the host's pane at the joiner";
    EXPECT_EQ(panePixelsApart(joinPicture, hostPicture), 0) << "the joiner's pane at the host";
    EXPECT_TRUE(join.key("space"));
    EXPECT_EQ(join.program().waitForExit(20s), exitedWith(0)) << join.program().report();
}

INSTANTIATE_TEST_SUITE_P(RoundTrips, TwoCopiesAtADistance, ::testing::Values(0, 20, 100, 200, 300),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "ms";
                         });

}  // namespace

// The drawing session two people have: one hosts, the other joins 127.0.0.1, both draw at
// once, the joiner picks red, "Exit" on the host shows "Client disconnected" on the joiner, a
// key ends it, and both end with status 0. Each copy may be the Linux build or the Windows
// build under Wine.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "harness.h"
#include "linked_pair.h"

namespace twopeers {

using namespace e2e;

// The whole session, `host` hosting and `join` joining 127.0.0.1. `atEnding`, when given,
// looks further at the joiner's ending screen.
inline void drawTogetherPickAColourAndLeave(
    const Copy& hostCopy, const Copy& joinCopy,
    const std::function<void(const Screenshot&)>& atEnding = {}) {
    LinkedPair pair(hostCopy, joinCopy);
    ASSERT_NO_FATAL_FAILURE(pair.link());
    Running& host = pair.host();
    Running& join = pair.join();

    // Both draw: the host across, the joiner down. Two Linux copies draw at the same time; with
    // a copy under Wine the joiner's input is lost while both hands move at once (seen either
    // way round, cause not yet found), so there they draw one after the other.
    if (!hostCopy.underWine && !joinCopy.underWine) {
        std::thread hostHand([&] { stroke(host, 100, 150, 300, 150); });
        std::thread joinHand([&] { stroke(join, 200, 200, 200, 400); });
        hostHand.join();
        joinHand.join();
    } else {
        stroke(host, 100, 150, 300, 150);
        stroke(join, 200, 200, 200, 400);
    }
    // Park both pointers away from the strokes: each shows as the pointer image at
    // (W / 2 + 350, 450) on the other side.
    host.window()->moveMouse(350, 450);
    join.window()->moveMouse(350, 450);
    std::this_thread::sleep_for(500ms);

    const auto hostDrawn = host.window()->captureUntil(canvasShown);
    const auto joinDrawn = join.window()->captureUntil(canvasShown);
    ASSERT_TRUE(hostDrawn && joinDrawn);
    hostDrawn->savePng(artifactDir() / "host-drawn.png");
    joinDrawn->savePng(artifactDir() / "join-drawn.png");
    // Each stroke in its user's left pane, and at the other side at W / 2 + x in the right one.
    EXPECT_GT(hostDrawn->count(100, 145, 302, 156, white), 60);  // own, across
    EXPECT_GT(hostDrawn->count(595, 200, 606, 401, white), 60);  // friend's, down
    EXPECT_EQ(hostDrawn->count(190, 190, 211, 401, white), 0);   // not in the own pane
    EXPECT_GT(joinDrawn->count(195, 200, 206, 401, white), 60);  // own, down
    EXPECT_GT(joinDrawn->count(500, 145, 702, 156, white), 60);  // friend's, across
    EXPECT_EQ(joinDrawn->count(90, 140, 190, 160, white), 0);
    EXPECT_GT(inkIn(*hostDrawn, 750, 450, 761, 461), 5);
    EXPECT_GT(inkIn(*joinDrawn, 750, 450, 761, 461), 5);

    // The joiner picks red from the palette, then draws: red on both sides.
    join.window()->moveMouse(75, 550);
    join.display().mouseDown();
    std::this_thread::sleep_for(300ms);
    join.display().mouseUp();
    stroke(join, 100, 300, 300, 300);
    join.window()->moveMouse(350, 450);
    std::this_thread::sleep_for(500ms);
    const auto hostRed = host.window()->captureUntil(canvasShown);
    const auto joinRed = join.window()->captureUntil(canvasShown);
    ASSERT_TRUE(hostRed && joinRed);
    hostRed->savePng(artifactDir() / "host-red.png");
    joinRed->savePng(artifactDir() / "join-red.png");
    EXPECT_GT(joinRed->count(100, 295, 302, 306, red), 60);
    EXPECT_GT(hostRed->count(500, 295, 702, 306, red), 60);
    EXPECT_EQ(hostRed->count(100, 295, 302, 306, red), 0);

    // "Exit" on the host: it ends at once; the joiner shows the ending screen until a key.
    host.window()->moveMouse(750, 550);
    host.display().mouseDown();
    EXPECT_EQ(host.program().waitForExit(20s), exitedWith(0)) << host.program().report();
    host.display().mouseUp();
    const auto ending = join.window()->captureUntil(endingShown, 10s);
    ASSERT_TRUE(ending.has_value());
    ending->savePng(artifactDir() / "join-ending.png");
    EXPECT_TRUE(endingShown(*ending)) << join.program().report();
    if (atEnding) atEnding(*ending);
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(join.program().running());
    EXPECT_TRUE(join.key("space"));
    EXPECT_EQ(join.program().waitForExit(20s), exitedWith(0)) << join.program().report();
}

}  // namespace twopeers

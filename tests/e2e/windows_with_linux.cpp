// The Windows build under Wine with the Linux build: a Windows copy hosts and a Linux copy
// joins, then the other way round, by 127.0.0.1 and over IPv6; a Windows copy, without DNS-SD
// under Wine, lists no hosts at its prompt; and a Windows copy that joins where nobody hosts
// shows Windows' own error number; and a Windows and a Linux copy draw together through a
// forwarder that delays each direction, free of lock-step, to the same pictures. Run by
// scripts/test-windows.sh, which names the Windows build in QUILLO_WINDOWS_EXE and runs everything
// in a network namespace of its own (QUILLO_OWN_NETWORK=1; run elsewhere, the program makes one);
// without a Windows build the tests skip.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "delay_forwarder.h"
#include "forwarded_pair.h"
#include "harness.h"
#include "link/drawing_port.h"
#include "link_timing.h"
#include "router_stand_in.h"
#include "saved_pictures.h"
#include "two_peers_scenario.h"

using namespace e2e;
using namespace twopeers;

namespace {

std::optional<std::filesystem::path> windowsExe() {
    const char* path = std::getenv("QUILLO_WINDOWS_EXE");
    if (path == nullptr || *path == '\0') return std::nullopt;
    return std::filesystem::path(path);
}

Copy windowsCopy(const std::string& name) {
    const std::filesystem::path exe = *windowsExe();
    const char* pictures = std::getenv("QUILLO_WINDOWS_PICTURES");
    return Copy{name, exe, true, pictures != nullptr ? pictures : exe.parent_path()};
}

#define SKIP_WITHOUT_WINDOWS_BUILD()                                    \
    if (!windowsExe())                                                  \
        GTEST_SKIP() << "no Windows build named in QUILLO_WINDOWS_EXE " \
                        "(scripts/test-windows.sh names one)";          \
    SKIP_WITHOUT_OWN_NETWORK()

TEST(WindowsWithLinux, WindowsHostsLinuxJoinsBothDrawAndExitEndsTheLink) {
    SKIP_WITHOUT_WINDOWS_BUILD();
    drawTogetherPickAColourAndLeave(windowsCopy("host"), linuxCopy("join"));
}

TEST(WindowsWithLinux, LinuxHostsWindowsJoinsBothDrawAndExitEndsTheLink) {
    SKIP_WITHOUT_WINDOWS_BUILD();
    drawTogetherPickAColourAndLeave(linuxCopy("host"), windowsCopy("join"));
}

// Wine has none of Windows' DNS-SD calls: the Windows copy's prompt lists nothing and shows no
// error while a Linux host waits, Tab leaves the line as typed, and typing the address joins.
TEST(WindowsWithoutDnsSd, ThePromptListsNothingAndTypingTheAddressJoins) {
    SKIP_WITHOUT_WINDOWS_BUILD();
    LinkedPair pair(linuxCopy("host"), windowsCopy("join"));
    ASSERT_NO_FATAL_FAILURE(pair.hostWaits());
    Running& join = pair.join();
    ASSERT_TRUE(join.pressUntil(400, 185, promptShown, "windows-prompt"))
        << join.program().report();
    // Longer than a host on the network takes to be listed.
    std::this_thread::sleep_for(3s);
    ASSERT_TRUE(join.key("Tab"));
    const auto shot = join.window()->capture();
    ASSERT_TRUE(shot.has_value());
    shot->savePng(artifactDir() / "windows-prompt-without-dns-sd.png");
    EXPECT_EQ(shot->count(0, 24, 800, 600, consoleGrey, 40), 0)
        << "something is shown below the prompt";
    EXPECT_TRUE(join.display().findWindowsTitled("Error", 0ms).empty());
    ASSERT_TRUE(join.type("127.0.0.1"));
    ASSERT_TRUE(join.key("Return"));
    ASSERT_NO_FATAL_FAILURE(join.toCanvas());
    ASSERT_NO_FATAL_FAILURE(pair.host().toCanvas());
    join.window()->moveMouse(750, 550);
    join.display().mouseDown();
    EXPECT_EQ(join.program().waitForExit(20s), exitedWith(0)) << join.program().report();
    join.display().mouseUp();
    EXPECT_TRUE(comesToShow(*pair.host().window(), endingShown)) << pair.host().program().report();
}

// Over IPv6 on the namespace's loopback, ::1, which only an IPv6 socket reaches: the Windows
// copy's one socket for both families takes a Linux friend typing "::1", and the Windows copy
// joins a Linux host by "[::1]", each through Winsock's own calls under Wine.
struct OverIpv6 {
    const char* name;
    bool windowsHosts;
    const char* typed;
};

class WindowsWithLinuxOverIpv6 : public ::testing::TestWithParam<OverIpv6> {};

TEST_P(WindowsWithLinuxOverIpv6, LinksBothDrawAndExitEndsTheLink) {
    SKIP_WITHOUT_WINDOWS_BUILD();
    const OverIpv6& way = GetParam();
    LinkedPair pair(way.windowsHosts ? windowsCopy("host") : linuxCopy("host"),
                    way.windowsHosts ? linuxCopy("join") : windowsCopy("join"), way.typed);
    ASSERT_NO_FATAL_FAILURE(pair.link());
    // One hand after the other, as with any copy under Wine.
    for (Running* from : {&pair.join(), &pair.host()}) {
        Running* to = from == &pair.host() ? &pair.join() : &pair.host();
        stroke(*from, 100, 150, 300, 150);
        from->window()->moveMouse(350, 450);
        EXPECT_TRUE(comesToShow(*to->window(), [](const Screenshot& s) {
            return s.count(500, 145, 702, 156, white) > 60;
        })) << "a stroke never showed on the other side";
    }
    if (const auto shot = pair.host().window()->capture())
        shot->savePng(artifactDir() / "host-drawn.png");
    pair.join().window()->moveMouse(750, 550);
    pair.join().display().mouseDown();
    EXPECT_EQ(pair.join().program().waitForExit(20s), exitedWith(0))
        << pair.join().program().report();
    pair.join().display().mouseUp();
    EXPECT_TRUE(comesToShow(*pair.host().window(), endingShown)) << pair.host().program().report();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, WindowsWithLinuxOverIpv6,
    ::testing::Values(OverIpv6{"WindowsHostsLinuxTypesTheLiteral", true, "::1"},
                      OverIpv6{"LinuxHostsWindowsTypesTheBracketedLiteral", false, "[::1]"}),
    [](const auto& info) { return std::string(info.param.name); });

// A Windows host behind a UPnP router stand-in: the router opens the port for it, and a Linux
// friend outside joins by the address the waiting screen gives.
TEST(WindowsBehindARouter, GetsItsMappingAndALinuxFriendOutsideJoins) {
    SKIP_WITHOUT_WINDOWS_BUILD();
    if (const std::string whyNot = whyNoStandIn(); !whyNot.empty())
        GTEST_SKIP() << "the router stand-in cannot be made: " << whyNot;
    const StandIn router("upnp");
    ASSERT_TRUE(router.ok()) << router.report();
    LinkedPair pair(windowsCopy("host"), router.outsideCopy("friend"));
    ASSERT_NO_FATAL_FAILURE(pair.toMenus());
    const auto pressed = Clock::now();
    ASSERT_NO_FATAL_FAILURE(pair.hostWaits());
    const double mappedAfter = router.forwardsWithin(true, 10s);
    std::printf("windows behind upnp: mapped %.2f s after the wait showed (%.2f s after Server)\n",
                mappedAfter, secondsSince(pressed));
    ASSERT_GE(mappedAfter, 0) << "no mapping on the router within 10 s\n"
                              << pair.host().program().report();
    if (const auto shot = pair.host().window()->capture())
        shot->savePng(artifactDir() / "waiting-windows-upnp.png");
    ASSERT_NO_FATAL_FAILURE(pair.join().joins(router.outside()));
    ASSERT_NO_FATAL_FAILURE(pair.host().toCanvas());
    ASSERT_NO_FATAL_FAILURE(pair.join().toCanvas());
    stroke(pair.join(), 100, 150, 300, 150);
    pair.join().window()->moveMouse(350, 450);
    EXPECT_TRUE(comesToShow(*pair.host().window(), [](const Screenshot& s) {
        return s.count(500, 145, 702, 156, white) > 60;
    })) << "the friend's stroke never showed on the Windows host";
    // Exit on the friend; the host's mapping goes when its link ends.
    pair.join().window()->moveMouse(750, 550);
    pair.join().display().mouseDown();
    EXPECT_EQ(pair.join().program().waitForExit(10s), exitedWith(0));
    pair.join().display().mouseUp();
    EXPECT_GE(router.forwardsWithin(false, 10s), 0) << "the mapping outlived the link";
}

// The pictures the Windows copies have saved: in the Quillo folder of the Windows user's
// Pictures, which Wine links to the home's Pictures, or to the home itself where the home names
// no pictures folder. Only those folders are looked in: the prefix's drive letters lead to the
// whole file system, the Linux copies' pictures folders included.
std::set<std::filesystem::path> windowsPictures() {
    namespace fs = std::filesystem;
    std::vector<fs::path> folders;
    if (const char* home = std::getenv("HOME")) {
        folders.push_back(fs::path(home) / "Quillo");
        folders.push_back(fs::path(home) / "Pictures" / "Quillo");
    }
    if (const char* prefix = std::getenv("WINEPREFIX")) {
        std::error_code error;
        for (const auto& user : fs::directory_iterator(fs::path(prefix) / "drive_c/users", error))
            folders.push_back(user.path() / "Pictures" / "Quillo");
    }
    std::set<fs::path> found;
    for (const fs::path& folder : folders) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
            if (entry.path().extension() == ".png")
                found.insert(fs::canonical(entry.path(), error));
    }
    return found;
}

// The own pane's drawn pixels, so that alike panes are not merely two empty ones (a stroke
// 200 pixels long at the least brush has about 400).
int ownPaneInk(const Screenshot& picture) {
    int ink = 0;
    for (int y = paneTop; y < paneBottom; ++y)
        for (int x = paneLeft; x < paneRight; ++x) ink += picture.pixel(x, y) != black;
    return ink;
}

// A Windows copy and a Linux copy 100 ms apart (a forwarder delays each way by half): both go
// free of lock-step, so each runs far more frames a second than one message each way per
// round trip allows, and at the end each side's own pane is the other's friend pane, pixel for
// pixel. The Linux copy runs in a network namespace of its own, where the forwarder meets it;
// the Windows copy's sockets are the wineserver's, in the test's.
class WindowsWithLinuxAtADistance : public ::testing::TestWithParam<bool> {};

TEST_P(WindowsWithLinuxAtADistance, BothGoFreeAndEndWithTheSamePictures) {
    SKIP_WITHOUT_WINDOWS_BUILD();
    constexpr int roundTripMs = 100;
    // Lock-step runs at most one frame per round trip on each side (each frame waits for the
    // friend's message of the frame before); free, a copy under Wine still runs several times
    // that.
    constexpr double lockStepFramesPerSecond = 2 * 1000.0 / roundTripMs;
    constexpr double leastFramesPerSecond = 3 * lockStepFramesPerSecond;
    const bool windowsHosts = GetParam();
    Copy linuxOne = linuxCopy(windowsHosts ? "join" : "host");
    linuxOne.startedThrough = linktiming::ownNamespacePrefix();
    const Copy windowsOne = windowsCopy(windowsHosts ? "host" : "join");
    LinkedPair pair(windowsHosts ? windowsOne : linuxOne, windowsHosts ? linuxOne : windowsOne);
    Running& host = pair.host();
    Running& join = pair.join();
    Running& windowsSide = windowsHosts ? host : join;
    Running& linuxSide = windowsHosts ? join : host;
    const std::set<std::filesystem::path> picturesBefore = windowsPictures();

    DelayForwarder forwarder(std::int64_t(roundTripMs) * 500);
    ASSERT_NO_FATAL_FAILURE(pair.hostWaits());
    ASSERT_NO_FATAL_FAILURE(linkThroughForwarder(pair, forwarder, 60000));

    // One hand after the other, as with any copy under Wine.
    for (Running* from : {&windowsSide, &linuxSide}) {
        Running* to = from == &host ? &join : &host;
        const int y = from == &windowsSide ? 150 : 250;
        stroke(*from, 100, y, 300, y);
        from->window()->moveMouse(350, 450);
        EXPECT_TRUE(comesToShow(*to->window(), [y](const Screenshot& s) {
            return s.count(500, y - 5, 702, y + 6, white) > 60;
        })) << "a stroke never showed on the other side";
    }

    // Each frame sends one state message: the messages relayed are each side's frames.
    const long before[2] = {forwarder.messages(Direction::HostToJoiner),
                            forwarder.messages(Direction::JoinerToHost)};
    const auto start = linktiming::Clock::now();
    std::this_thread::sleep_for(3s);
    const double seconds = std::chrono::duration<double>(linktiming::Clock::now() - start).count();
    const double hostFrames = double(forwarder.messages(Direction::HostToJoiner) - before[0]);
    const double joinFrames = double(forwarder.messages(Direction::JoinerToHost) - before[1]);
    std::printf("at %d ms: frames a second, %s host %.1f / joiner %.1f\n", roundTripMs,
                windowsHosts ? "Windows" : "Linux", hostFrames / seconds, joinFrames / seconds);
    EXPECT_GE(hostFrames / seconds, leastFramesPerSecond) << "the host kept lock-step";
    EXPECT_GE(joinFrames / seconds, leastFramesPerSecond) << "the joiner kept lock-step";

    // Pointers off the panes, long enough for each side to have the other's last state; "Exit"
    // on the host saves its picture, and the joiner saves as the link ends.
    host.window()->moveMouse(500, 560);
    join.window()->moveMouse(500, 560);
    std::this_thread::sleep_for(std::chrono::milliseconds(roundTripMs) + 500ms);
    pressExit(host);
    EXPECT_EQ(host.program().waitForExit(20s), exitedWith(0)) << host.program().report();
    ASSERT_TRUE(comesToShow(*join.window(), endingShown)) << join.program().report();

    const auto linuxSaved = filesIn(linuxSide.picturesFolder() / "Quillo");
    std::vector<std::filesystem::path> windowsSaved;
    for (const auto& picture : windowsPictures())
        if (!picturesBefore.contains(picture)) windowsSaved.push_back(picture);
    ASSERT_EQ(linuxSaved.size(), 1u);
    std::string windowsNames;
    for (const auto& picture : windowsSaved) windowsNames += "\n  " + picture.string();
    ASSERT_EQ(windowsSaved.size(), 1u) << "the Windows copy saved:" << windowsNames;
    const Screenshot linuxPicture = readPng(linuxSaved[0]);
    const Screenshot windowsPicture = readPng(windowsSaved[0]);
    ASSERT_FALSE(linuxPicture.empty() || windowsPicture.empty());
    EXPECT_GT(ownPaneInk(windowsPicture), 300) << "the Windows stroke is not in its picture";
    EXPECT_GT(ownPaneInk(linuxPicture), 300) << "the Linux stroke is not in its picture";
    EXPECT_EQ(panePixelsApart(windowsPicture, linuxPicture), 0) << "the Windows pane in Linux";
    EXPECT_EQ(panePixelsApart(linuxPicture, windowsPicture), 0) << "the Linux pane in Windows";
    EXPECT_TRUE(join.key("space"));
    EXPECT_EQ(join.program().waitForExit(20s), exitedWith(0)) << join.program().report();
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowsWithLinuxAtADistance, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "WindowsHosts" : "LinuxHosts");
                         });

// Windows' own number for a refused connection, in Windows' own box, and the step's status.
TEST(WindowsAlone, JoiningWhereNobodyHostsShowsConnectError10061AndEndsWithStatusThree) {
    SKIP_WITHOUT_WINDOWS_BUILD();
    // Wine traces the text of every window it makes (+win), the box's text among them.
    Copy copy = windowsCopy("join");
    copy.environment.push_back("WINEDEBUG=+win");
    Running join(copy);
    ASSERT_NO_FATAL_FAILURE(join.toMenu());
    ASSERT_NO_FATAL_FAILURE(join.joins());

    const std::vector<Window> boxes = join.display().findWindowsTitled("Error", 20s);
    ASSERT_EQ(boxes.size(), 1u) << join.program().report();
    if (const auto shot = join.display().capture()) shot->savePng(artifactDir() / "error-box.png");
    EXPECT_TRUE(join.program().running()) << "the box waits for its answer";
    // Return answers the box's one button.
    ASSERT_TRUE(join.focus(boxes[0]));
    ASSERT_TRUE(join.display().key("Return"));
    EXPECT_EQ(join.program().waitForExit(20s), exitedWith(3));
    // Both lines, the second in plain words; Wine's trace writes the line break as \n.
    EXPECT_NE(join.program().stderrText().find(
                  "L\"Connect error #10061!\\nNobody is hosting at that address.\""),
              std::string::npos)
        << "the box's text is not in Wine's trace, " << join.program().stderrPath();
}

}  // namespace

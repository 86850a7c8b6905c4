// The Windows build under Wine with the Linux build: a Windows copy hosts and a Linux copy
// joins, then the other way round, by 127.0.0.1 and over IPv6; a Windows copy, without DNS-SD
// under Wine, lists no hosts at its prompt; and a Windows copy that joins where nobody hosts
// shows Windows' own error number. Run by scripts/test-windows.sh, which names the
// Windows build in QUILLO_WINDOWS_EXE and runs everything in a network namespace of its own
// (QUILLO_OWN_NETWORK=1; run elsewhere, the program makes one); without a Windows build the
// tests skip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "harness.h"
#include "router_stand_in.h"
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

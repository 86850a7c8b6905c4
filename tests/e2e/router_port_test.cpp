// The host behind a router stand-in (router_stand_in.sh: nftables NAT with miniupnpd, or a
// scripted hostile router) in namespaces this test makes and removes, its LAN the test's own
// namespace: what the waiting screen says, whether a friend outside joins by the address it
// shows, and that the router's mapping is gone after every end, as the router itself lists it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "harness.h"
#include "linked_pair.h"
#include "router_stand_in.h"

namespace {

using namespace e2e;

// The host's router line on standard output (the waiting screen draws the same).
std::optional<std::string> routerSays(Running& host, const std::string& text,
                                      Duration limit = 12s) {
    return host.program().waitForLine(text, limit);
}

void saveWaitingScreen(const Running& host, const std::string& name) {
    if (const auto shot = host.window()->capture()) shot->savePng(artifactDir() / (name + ".png"));
}

class MappingRouter : public ::testing::TestWithParam<const char*> {};

TEST_P(MappingRouter, OpensThePortAndAFriendOutsideJoinsByTheAddressShown) {
    SKIP_WITHOUT_STAND_IN();
    const StandIn router(GetParam());
    ASSERT_TRUE(router.ok()) << router.report();
    LinkedPair pair(linuxCopy("host"), router.outsideCopy("friend"));
    ASSERT_NO_FATAL_FAILURE(pair.toMenus());
    const auto pressed = Clock::now();
    ASSERT_NO_FATAL_FAILURE(pair.hostWaits());
    const double mappedAfter = router.forwardsWithin(true, 5s);
    const auto line = routerSays(pair.host(), "Internet address: ");
    std::printf("router %s: mapped %.2f s after the wait showed (%.2f s after Server), line: %s\n",
                GetParam(), mappedAfter, secondsSince(pressed), line ? line->c_str() : "none");
    ASSERT_GE(mappedAfter, 0) << "no mapping on the router within 5 s";
    ASSERT_TRUE(line.has_value()) << pair.host().program().report();
    EXPECT_NE(line->find("Internet address: " + router.outside() + " (the router opened port"),
              std::string::npos);
    std::this_thread::sleep_for(100ms);
    saveWaitingScreen(pair.host(), std::string("waiting-") + GetParam());

    ASSERT_NO_FATAL_FAILURE(pair.join().joins(router.outside()));
    ASSERT_NO_FATAL_FAILURE(pair.host().toCanvas());
    ASSERT_NO_FATAL_FAILURE(pair.join().toCanvas());
    ASSERT_NO_FATAL_FAILURE(drawAndSee(pair.host(), pair.join()));
    ASSERT_NO_FATAL_FAILURE(drawAndSee(pair.join(), pair.host()));
    // Exit on the host: the mapping goes with the link.
    pair.host().window()->moveMouse(750, 550);
    pair.host().display().mouseDown();
    std::this_thread::sleep_for(200ms);
    pair.host().display().mouseUp();
    EXPECT_EQ(pair.host().program().waitForExit(10s), exitedWith(0));
    EXPECT_GE(router.forwardsWithin(false, 3s), 0) << "the mapping outlived the host";
}

INSTANTIATE_TEST_SUITE_P(Kinds, MappingRouter, ::testing::Values("upnp", "natpmp", "pcp"),
                         [](const auto& info) { return std::string(info.param); });

// Routers that open nothing: the waiting screen shows as fast as ever, the line says why
// within the asking's 10 s bound, and a friend on the LAN joins at once after it; with
// `joinWhileAsking` the friend joins at once, while the router is still being asked.
struct Closed {
    const char* name;
    const char* kind;
    const char* line;
    bool joinWhileAsking = false;
};

class ClosedRouter : public ::testing::TestWithParam<Closed> {};

TEST_P(ClosedRouter, SaysWhyAndALanJoinIsNotHeldUp) {
    SKIP_WITHOUT_STAND_IN();
    const Closed& closed = GetParam();
    std::string kind = closed.kind;
    if (kind.rfind("script:", 0) == 0)
        kind = std::string("script:") + SCRIPTED_ROUTER_PATH + " " + kind.substr(7);
    const StandIn router(kind);
    ASSERT_TRUE(router.ok()) << router.report();
    LinkedPair pair(linuxCopy("host"), linuxCopy("lan-friend"));
    ASSERT_NO_FATAL_FAILURE(pair.toMenus());
    const auto pressed = Clock::now();
    ASSERT_NO_FATAL_FAILURE(pair.hostWaits());
    const double waitingAfter = secondsSince(pressed);
    ASSERT_TRUE(routerSays(pair.host(), "Asking the router", 2s).has_value());
    std::optional<std::string> line;
    if (!closed.joinWhileAsking) {
        line = routerSays(pair.host(), closed.line, 12s);
        ASSERT_TRUE(line.has_value()) << pair.host().program().report();
        EXPECT_EQ(line->find("Internet address"), std::string::npos) << *line;
        std::this_thread::sleep_for(100ms);
        saveWaitingScreen(pair.host(), std::string("waiting-") + closed.name);
    }
    const double lineAfter = secondsSince(pressed);
    const auto joining = Clock::now();
    ASSERT_NO_FATAL_FAILURE(pair.join().joins("192.168.77.2"));
    ASSERT_NO_FATAL_FAILURE(pair.host().toCanvas());
    ASSERT_NO_FATAL_FAILURE(pair.join().toCanvas());
    const double joinedAfter = secondsSince(joining);
    std::printf(
        "router %s: waiting shown %.2f s after Server, line after %.2f s (%s), LAN join "
        "%.2f s%s\n",
        closed.name, waitingAfter, lineAfter, line ? line->c_str() : "not waited for", joinedAfter,
        closed.joinWhileAsking ? " while asking" : "");
    EXPECT_LT(lineAfter, 11.0);
    EXPECT_LT(joinedAfter, 5.0);
    EXPECT_FALSE(router.forwards());
    ASSERT_NO_FATAL_FAILURE(drawAndSee(pair.host(), pair.join()));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ClosedRouter,
    ::testing::Values(
        Closed{"none", "none", "No router opened port 46697"},
        Closed{"silent", "silent", "No router opened port 46697"},
        Closed{"silent_joined_while_asking", "silent", "", true},
        Closed{"private", "private", "no public internet address"},
        // A hostile answer may read as a refusal or as none: either way no port, no address.
        Closed{"hostile_description", "script:huge-description", "port 46697"},
        Closed{"hostile_description_joined_while_asking", "script:huge-description", "", true},
        Closed{"hostile_malicious", "script:malicious", "port 46697"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every end takes the mapping with it, as the router lists it.
struct End {
    const char* name;
    bool linked;  // on the shared canvas, else in the wait
    std::function<void(LinkedPair&)> make;
};

class EndOfHosting : public ::testing::TestWithParam<End> {};

TEST_P(EndOfHosting, RemovesTheMapping) {
    SKIP_WITHOUT_STAND_IN();
    const End& end = GetParam();
    const StandIn router("upnp");
    ASSERT_TRUE(router.ok()) << router.report();
    LinkedPair pair(linuxCopy("host"), linuxCopy("lan-friend"));
    ASSERT_NO_FATAL_FAILURE(pair.hostWaits());
    ASSERT_GE(router.forwardsWithin(true, 5s), 0);
    if (end.linked) {
        ASSERT_NO_FATAL_FAILURE(pair.join().joins("192.168.77.2"));
        ASSERT_NO_FATAL_FAILURE(pair.host().toCanvas());
        ASSERT_NO_FATAL_FAILURE(pair.join().toCanvas());
        ASSERT_TRUE(router.forwards()) << "kept while the link lasts";
    }
    ASSERT_NO_FATAL_FAILURE(end.make(pair));
    const double goneAfter = router.forwardsWithin(false, 4s);
    std::printf("end %s: mapping gone after %.2f s\n", end.name, goneAfter);
    EXPECT_GE(goneAfter, 0) << "the mapping is still on the router; "
                            << pair.host().program().report();
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EndOfHosting,
    ::testing::Values(
        End{"EscapeInTheWait", false, [](LinkedPair& p) { ASSERT_TRUE(p.host().key("Escape")); }},
        End{"TerminateInTheWait", false,
            [](LinkedPair& p) { ::kill(p.host().program().pid(), SIGTERM); }},
        End{"InterruptInTheWait", false,
            [](LinkedPair& p) { ::kill(p.host().program().pid(), SIGINT); }},
        End{"HangupInTheWait", false,
            [](LinkedPair& p) { ::kill(p.host().program().pid(), SIGHUP); }},
        End{"WindowClosedInTheWait", false, [](LinkedPair& p) { closeTheWindow(p.host()); }},
        End{"DisplayLostInTheWait", false, [](LinkedPair& p) { p.host().endDisplay(); }},
        End{"Exit", true, [](LinkedPair& p) { pressExit(p.host()); }},
        End{"FriendLeaves", true, [](LinkedPair& p) { pressExit(p.join()); }},
        End{"FriendLost", true, [](LinkedPair& p) { p.join().program().kill(); }},
        End{"TerminateOnTheCanvas", true,
            [](LinkedPair& p) { ::kill(p.host().program().pid(), SIGTERM); }},
        End{"WindowClosedOnTheCanvas", true, [](LinkedPair& p) { closeTheWindow(p.host()); }},
        End{"DisplayLostOnTheCanvas", true, [](LinkedPair& p) { p.host().endDisplay(); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Copies finding each other on a local network, as people use them: two machines in namespaces
// this test makes and removes (avahi_lan.sh), each with its own avahi-daemon; the host announces
// itself while it waits, the joiner's prompt lists it, Tab and Enter link them. Without a daemon
// everything works as before and nothing is shown; against a hostile responder the prompt stays
// quick and its list bounded. avahi-browse on the other side says what the network holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "avahi_lan.h"
#include "harness.h"
#include "linked_pair.h"

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The console's rows are 24 pixels high: the prompt in row 0, the list's heading in row 2,
// its hosts from row 3.
int greyInRows(const Screenshot& shot, int firstRow, int endRow, int x0 = 0, int x1 = 800) {
    return shot.count(x0, firstRow * 24, x1, endRow * 24, consoleGrey, 40);
}
bool firstHostListed(const Screenshot& shot) { return greyInRows(shot, 3, 4) > 30; }
bool nothingBelowThePrompt(const Screenshot& shot) { return greyInRows(shot, 1, 25) == 0; }

// A name as avahi-browse writes it: a space as \032, '#' as \035.
std::string browsed(const std::string& name) {
    std::string escaped;
    for (const char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') {
            escaped += c;
            continue;
        }
        char code[8];
        std::snprintf(code, sizeof code, "\\%03d", static_cast<unsigned char>(c));
        escaped += code;
    }
    return escaped;
}

// Waits for avahi-browse on `side` to list `name` (or, with `wanted` false, to list it no
// more); the seconds it took, or -1.
double browsedWithin(const AvahiLan& lan, char side, const std::string& name, bool wanted,
                     Duration limit) {
    // Built by appending: GCC 12 at -O2 sees a false overlap in `";" + std::string&&`.
    std::string field = ";";
    field.append(browsed(name)).append(";");
    const auto start = Clock::now();
    while (Clock::now() - start < limit) {
        const bool listed = lan.browse(side).find(field) != std::string::npos;
        if (listed == wanted) return secondsSince(start);
        std::this_thread::sleep_for(100ms);
    }
    return -1;
}

// From the menu: "Client", held until the prompt shows.
void toPrompt(Running& join) {
    ASSERT_TRUE(join.pressUntil(400, 185, promptShown, "join-prompt")) << join.program().report();
}

TEST(LanDiscovery, TheHostIsListedTabAndEnterLinkAndTheServiceGoesWithTheWait) {
    SKIP_WITHOUT_AVAHI_LAN();
    const AvahiLan lan("avahi", "avahi");
    ASSERT_TRUE(lan.ok()) << lan.report();
    LinkedPair pair(lan.copyOn('a', "host"), lan.copyOn('b', "join"));
    ASSERT_NO_FATAL_FAILURE(pair.toMenus());
    Running& host = pair.host();
    Running& join = pair.join();
    const std::string service = "Quillo on " + lan.machine('a');

    // The joiner waits at the prompt first, as a friend told "I'm hosting now" does.
    ASSERT_NO_FATAL_FAILURE(toPrompt(join));
    const auto published = Clock::now();
    ASSERT_NO_FATAL_FAILURE(host.hosts());
    const auto listed = join.window()->captureUntil(firstHostListed, 10s);
    const double listedAfter = secondsSince(published);
    ASSERT_TRUE(listed && firstHostListed(*listed)) << join.program().report();
    listed->savePng(artifactDir() / "prompt-listed.png");
    const auto said = join.program().waitForLine("Found on this network: ", 2s);
    ASSERT_TRUE(said.has_value()) << join.program().report();
    EXPECT_NE(said->find(service + " " + lan.address('a')), std::string::npos) << *said;
    // What the network holds, as another program on the joiner's side sees it.
    const std::string onTheNetwork = lan.browse('b');
    EXPECT_NE(onTheNetwork.find(";" + browsed(service) + ";_quillo._tcp;local;" + lan.machine('a') +
                                ".local;" + lan.address('a') + ";46697;"),
              std::string::npos)
        << onTheNetwork;

    // Tab fills in its address, Enter joins.
    const auto tabbed = Clock::now();
    ASSERT_TRUE(join.key("Tab"));
    const auto filled = join.window()->captureUntil(
        [](const Screenshot& s) { return greyInRows(s, 0, 1, 100, 190) > 40; }, 5s);
    ASSERT_TRUE(filled && greyInRows(*filled, 0, 1, 100, 190) > 40)
        << "Tab put no address in the prompt";
    filled->savePng(artifactDir() / "prompt-tabbed.png");
    ASSERT_TRUE(join.key("Return"));
    ASSERT_NO_FATAL_FAILURE(join.toCanvas());
    const double linkedAfter = secondsSince(tabbed);
    ASSERT_NO_FATAL_FAILURE(host.toCanvas());
    std::printf("lan discovery: listed %.2f s after Server was pressed, linked %.2f s after Tab\n",
                listedAfter, linkedAfter);
    EXPECT_LT(listedAfter, 3.0);

    ASSERT_NO_FATAL_FAILURE(drawAndSee(host, join));
    ASSERT_NO_FATAL_FAILURE(drawAndSee(join, host));
    // Linked: the host is no longer announced.
    const double goneAfter = browsedWithin(lan, 'b', service, false, 5s);
    std::printf("lan discovery: the service was gone from avahi-browse %.2f s after the link\n",
                goneAfter);
    EXPECT_GE(goneAfter, 0) << lan.browse('b');

    pressExit(host);
    EXPECT_EQ(host.program().waitForExit(10s), exitedWith(0)) << host.program().report();
}

TEST(LanDiscovery, EscapeInTheWaitTakesTheHostOffTheNetworkAndOutOfTheList) {
    SKIP_WITHOUT_AVAHI_LAN();
    const AvahiLan lan("avahi", "avahi");
    ASSERT_TRUE(lan.ok()) << lan.report();
    LinkedPair pair(lan.copyOn('a', "host"), lan.copyOn('b', "join"));
    ASSERT_NO_FATAL_FAILURE(pair.hostWaits());
    const std::string service = "Quillo on " + lan.machine('a');
    ASSERT_GE(browsedWithin(lan, 'b', service, true, 5s), 0) << "never announced";
    ASSERT_NO_FATAL_FAILURE(toPrompt(pair.join()));
    ASSERT_TRUE(comesToShow(*pair.join().window(), firstHostListed, 5s));

    const auto escaped = Clock::now();
    ASSERT_TRUE(pair.host().key("Escape"));
    EXPECT_EQ(pair.host().program().waitForExit(10s), exitedWith(0));
    const double unlistedAfter = [&] {
        const auto shot = pair.join().window()->captureUntil(nothingBelowThePrompt, 5s);
        return shot && nothingBelowThePrompt(*shot) ? secondsSince(escaped) : -1;
    }();
    const double goneAfter = browsedWithin(lan, 'b', service, false, 5s);
    std::printf(
        "lan discovery: after Escape, out of the prompt's list %.2f s, gone from "
        "avahi-browse %.2f s later\n",
        unlistedAfter, goneAfter);
    EXPECT_GE(unlistedAfter, 0) << pair.join().program().report();
    EXPECT_GE(goneAfter, 0) << lan.browse('b');
    EXPECT_TRUE(pair.join().program().waitForLine("No longer found: " + service, 2s).has_value());
}

// A name already taken on the network: the host takes Avahi's alternative, "... #2".
// A daemon restarted under a running copy, as a package upgrade or a laptop's resume does:
// the host is announced again on its new daemon, the joiner browses again on its own, and the
// host, listed once more, is joined by Tab and Enter.
TEST(LanDiscovery, ADaemonRestartedOnEitherSideFindsTheHostAgain) {
    SKIP_WITHOUT_AVAHI_LAN();
    const AvahiLan lan("avahi", "avahi");
    ASSERT_TRUE(lan.ok()) << lan.report();
    LinkedPair pair(lan.copyOn('a', "host"), lan.copyOn('b', "join"));
    ASSERT_NO_FATAL_FAILURE(pair.hostWaits());
    Running& join = pair.join();
    const std::string listed = "Found on this network: Quillo on " + lan.machine('a');
    ASSERT_NO_FATAL_FAILURE(toPrompt(join));
    ASSERT_TRUE(join.program().waitForLine(listed, 10s).has_value()) << join.program().report();

    for (const char side : {'a', 'b'}) {
        const auto restarted = Clock::now();
        ASSERT_TRUE(lan.restartDaemon(side)) << "side " << side;
        ASSERT_TRUE(join.program().waitForLine("No longer found: ", 10s).has_value())
            << "side " << side << "\n"
            << join.program().report();
        ASSERT_TRUE(join.program().waitForLine(listed, 15s).has_value()) << "side " << side << "\n"
                                                                         << join.program().report();
        std::printf("lan discovery: listed again %.2f s after side %c's daemon was restarted\n",
                    secondsSince(restarted), side);
    }
    const auto shown = join.window()->captureUntil(firstHostListed, 5s);
    ASSERT_TRUE(shown && firstHostListed(*shown));
    ASSERT_TRUE(join.key("Tab"));
    ASSERT_TRUE(join.key("Return"));
    ASSERT_NO_FATAL_FAILURE(join.toCanvas());
    ASSERT_NO_FATAL_FAILURE(pair.host().toCanvas());
    ASSERT_NO_FATAL_FAILURE(drawAndSee(pair.host(), join));
    pressExit(pair.host());
    EXPECT_EQ(pair.host().program().waitForExit(10s), exitedWith(0));
}

TEST(LanDiscovery, ATakenNameGivesTheAlternativeAvahiPicks) {
    SKIP_WITHOUT_AVAHI_LAN();
    const AvahiLan lan("avahi", "avahi");
    ASSERT_TRUE(lan.ok()) << lan.report();
    const std::string service = "Quillo on " + lan.machine('a');
    // Another program on side b announces it first, until the test ends it.
    const std::string pidFile = (artifactDir() / "other.pid").string();
    std::thread other([&] {
        lan.run('b',
                {"sh", "-c",
                 "echo $$ >" + pidFile + "; exec avahi-publish -s '" + service +
                     "' _quillo._tcp 46697"},
                60s);
    });
    struct Ended {
        std::thread& thread;
        std::string pidFile;
        ~Ended() {
            runCommand({"sh", "-c", "kill $(cat " + pidFile + ")"});
            thread.join();
        }
    } ended{other, pidFile};
    ASSERT_GE(browsedWithin(lan, 'a', service, true, 5s), 0);
    Running host(lan.copyOn('a', "host"));
    ASSERT_NO_FATAL_FAILURE(host.toMenu());
    ASSERT_NO_FATAL_FAILURE(host.hosts());
    const double renamedAfter = browsedWithin(lan, 'b', service + " #2", true, 8s);
    EXPECT_GE(renamedAfter, 0) << lan.browse('b');
    ASSERT_TRUE(host.key("Escape"));
    EXPECT_EQ(host.program().waitForExit(10s), exitedWith(0));
    EXPECT_GE(browsedWithin(lan, 'b', service + " #2", false, 5s), 0);
    EXPECT_GE(browsedWithin(lan, 'b', service, true, 1s), 0) << "the other's own is kept";
}

// No DNS-SD at all (no bus), or a bus with no avahi-daemon on it: both sides as before, the
// prompt shows nothing below it, no error.
class WithoutAvahi : public testing::TestWithParam<const char*> {};

TEST_P(WithoutAvahi, BothSidesWorkAsBeforeAndNothingIsShown) {
    SKIP_WITHOUT_AVAHI_LAN();
    const AvahiLan lan(GetParam(), GetParam());
    ASSERT_TRUE(lan.ok()) << lan.report();
    LinkedPair pair(lan.copyOn('a', "host"), lan.copyOn('b', "join"));
    ASSERT_NO_FATAL_FAILURE(pair.hostWaits());
    ASSERT_NO_FATAL_FAILURE(toPrompt(pair.join()));
    // Given the time a host takes to be listed, and more: still nothing below the prompt.
    std::this_thread::sleep_for(3s);
    const auto shot = pair.join().window()->capture();
    ASSERT_TRUE(shot.has_value());
    shot->savePng(artifactDir() / "prompt-without-avahi.png");
    EXPECT_TRUE(nothingBelowThePrompt(*shot));
    ASSERT_TRUE(pair.join().key("Tab"));  // nothing to fill in: the line stays as typed
    ASSERT_TRUE(pair.join().type(AvahiLan::address('a')));
    ASSERT_TRUE(pair.join().key("Return"));
    ASSERT_NO_FATAL_FAILURE(pair.join().toCanvas());
    ASSERT_NO_FATAL_FAILURE(pair.host().toCanvas());
    ASSERT_NO_FATAL_FAILURE(drawAndSee(pair.host(), pair.join()));
    EXPECT_TRUE(pair.host().display().findWindowsTitled("Error", 0ms).empty());
    EXPECT_TRUE(pair.join().display().findWindowsTitled("Error", 0ms).empty());
    for (Running* side : {&pair.host(), &pair.join()}) {
        const std::string said = side->program().stderrText();
        EXPECT_EQ(said.find("vahi"), std::string::npos) << said;
        EXPECT_EQ(said.find("D-Bus"), std::string::npos) << said;
        EXPECT_EQ(side->program().stdoutText().find("Found on this network"), std::string::npos);
    }
    pressExit(pair.host());
    EXPECT_EQ(pair.host().program().waitForExit(10s), exitedWith(0));
}

INSTANTIATE_TEST_SUITE_P(Sides, WithoutAvahi, testing::Values("none", "dbus"),
                         [](const auto& info) { return std::string(info.param) + "_on_both"; });

// The time from a key typed at the prompt to its echo on the screen.
double echoSeconds(Running& join, int column) {
    const int x0 = column * 10;
    const auto typed = Clock::now();
    join.type("8");
    const auto shot = join.window()->captureUntil(
        [&](const Screenshot& s) { return s.count(x0, 0, x0 + 10, 24, consoleGrey, 40) > 5; }, 5s);
    return shot && shot->count(x0, 0, x0 + 10, 24, consoleGrey, 40) > 5 ? secondsSince(typed) : 99;
}

TEST(LanDiscovery, AHostileResponderLeavesThePromptQuickAndItsListBounded) {
    SKIP_WITHOUT_AVAHI_LAN();
    // The responder and a host with no daemon of its own on side a, the joiner's daemon on b.
    const AvahiLan lan("none", "avahi");
    ASSERT_TRUE(lan.ok()) << lan.report();
    LinkedPair pair(lan.copyOn('a', "host"), lan.copyOn('b', "join"));
    ASSERT_NO_FATAL_FAILURE(pair.hostWaits());
    Running& join = pair.join();
    ASSERT_NO_FATAL_FAILURE(toPrompt(join));

    // Before: the echo of keys typed at a quiet prompt.
    std::vector<double> quiet;
    for (int column = 10; column < 16; ++column) quiet.push_back(echoSeconds(join, column));
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(join.key("BackSpace"));

    std::thread responder([&] {
        lan.run('a', {HOSTILE_MDNS_PATH, AvahiLan::address('a'), "12", "400"}, 30s);
    });
    std::vector<double> flooded;
    int mostRows = 0;
    bool listedAny = false;
    const auto start = Clock::now();
    for (int column = 10; Clock::now() - start < 10s; ++column) {
        if (column == 30) {
            for (int i = 0; i < 20; ++i) join.key("BackSpace");
            column = 10;
        }
        flooded.push_back(echoSeconds(join, column));
        if (const auto shot = join.window()->capture()) {
            int rows = 0;
            for (int r = 1; r < 25; ++r) rows = greyInRows(*shot, r, r + 1) > 0 ? r : rows;
            mostRows = std::max(mostRows, rows);
            if (firstHostListed(*shot) && !listedAny) {
                listedAny = true;
                shot->savePng(artifactDir() / "prompt-hostile.png");
            }
        }
    }
    responder.join();
    std::printf(
        "hostile responder: echo median %.3f s quiet, %.3f s flooded (worst %.3f s, %zu "
        "keys); list down to row %d\n",
        median(quiet), median(flooded), *std::max_element(flooded.begin(), flooded.end()),
        flooded.size(), mostRows);
    EXPECT_TRUE(listedAny) << "the responder's fit-looking services were never listed";
    // The heading, 8 hosts and "... and N more" end at row 11.
    EXPECT_LE(mostRows, 11);
    EXPECT_LT(median(flooded), median(quiet) + 0.1);
    EXPECT_LT(*std::max_element(flooded.begin(), flooded.end()), 1.0);

    // The prompt still reads a line: the host's address typed over what was there links.
    for (int i = 0; i < 25; ++i) ASSERT_TRUE(join.key("BackSpace"));
    ASSERT_TRUE(join.type(AvahiLan::address('a')));
    ASSERT_TRUE(join.key("Return"));
    ASSERT_NO_FATAL_FAILURE(join.toCanvas());
    ASSERT_NO_FATAL_FAILURE(pair.host().toCanvas());
    pressExit(join);
    // Under the sanitizers a fault would have ended it otherwise.
    EXPECT_EQ(join.program().waitForExit(10s), exitedWith(0)) << join.program().report();
    EXPECT_EQ(join.program().stderrText().find("Sanitizer"), std::string::npos);
    EXPECT_EQ(join.program().stderrText().find("runtime error"), std::string::npos);
}

}  // namespace

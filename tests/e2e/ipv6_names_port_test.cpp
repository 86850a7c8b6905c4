// Joining over IPv6 and by name, as two people would: a real Quillo hosts in the test's own
// network namespace, a real Quillo joins from a second namespace this test makes, linked to
// the first by a veth pair that carries IPv6 alone (2001:db8::1 the host, 2001:db8::2 the
// joiner). The joiner types the host's IPv6 address, bracketed or not, or a name its own hosts
// file gives: a private mount namespace binds that file over /etc/hosts for the joiner alone,
// and a resolv.conf naming a server on the joiner's own loopback, where nobody answers, so no
// question leaves the namespaces. A name nobody has ends in the error box, at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "harness.h"
#include "linked_pair.h"

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string whyNoSecondNamespace() {
    if (geteuid() != 0) return "it needs root, for network and mount namespaces";
    for (const char* tool : {"ip", "unshare", "mount"}) {
        if (!runCommand({"sh", "-c", std::string("command -v ") + tool}).ok())
            return std::string(tool) + " is not installed (scripts/install-deps.sh installs it)";
    }
    return "";
}

#define SKIP_WITHOUT_SECOND_NAMESPACE()                                     \
    SKIP_WITHOUT_OWN_NETWORK();                                             \
    if (const std::string whyNot = whyNoSecondNamespace(); !whyNot.empty()) \
    GTEST_SKIP() << "the joiner's namespace cannot be made: " << whyNot

// The joiner's network namespace, its veth to the test's own, and its files; all removed
// again when it goes, with whatever still runs in it.
class JoinerNamespace {
public:
    JoinerNamespace() : name_("qv6-" + std::to_string(getpid())) {
        const std::string script =
            "set -e\n"
            "ip netns add " +
            name_ +
            "\n"
            "ip link add v6-host type veth peer name v6-join netns " +
            name_ +
            "\n"
            "ip address add 2001:db8::1/64 dev v6-host nodad\n"
            // More for the waiting screen to list: a unique local one, and IPv4.
            "ip address add fd00:77::1/64 dev v6-host nodad\n"
            "ip address add 192.168.77.1/24 dev v6-host\n"
            "ip link set v6-host up\n"
            "ip -n " +
            name_ +
            " link set lo up\n"
            "ip -n " +
            name_ +
            " address add 2001:db8::2/64 dev v6-join nodad\n"
            "ip -n " +
            name_ + " link set v6-join up\n";
        const CommandResult made = runCommand({"sh", "-c", script}, {}, 20s);
        ok_ = made.ok();
        report_ = made.output;
        const std::filesystem::path files = artifactDir() / "joiner-etc";
        std::filesystem::create_directories(files);
        hosts_ = files / "hosts";
        resolv_ = files / "resolv.conf";
        std::ofstream(hosts_) << "127.0.0.1 localhost\n2001:db8::1 quillo-friend\n";
        std::ofstream(resolv_) << "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n";
    }
    ~JoinerNamespace() {
        const std::string script = "for pid in $(ip netns pids " + name_ +
                                   " 2>/dev/null); do kill -9 $pid; done\n"
                                   "ip netns del " +
                                   name_ + " 2>/dev/null\nip link del v6-host 2>/dev/null\ntrue";
        runCommand({"sh", "-c", script}, {}, 20s);
    }
    JoinerNamespace(const JoinerNamespace&) = delete;
    JoinerNamespace& operator=(const JoinerNamespace&) = delete;

    bool ok() const { return ok_; }
    const std::string& report() const { return report_; }

    // This build's program started in the namespace with the joiner's own hosts file and
    // resolv.conf bound over the machine's, in a mount namespace of its own.
    Copy joiner(const std::string& name) const {
        Copy copy = linuxCopy(name);
        copy.startedThrough = {
            "ip",
            "netns",
            "exec",
            name_,
            "unshare",
            "--mount",
            "--propagation",
            "private",
            "sh",
            "-c",
            "mount --bind \"$1\" /etc/hosts && mount --bind \"$2\" /etc/resolv.conf && "
            "shift 2 && exec \"$@\"",
            "joiner",
            hosts_.string(),
            resolv_.string()};
        return copy;
    }

private:
    std::string name_;
    bool ok_ = false;
    std::string report_;
    std::filesystem::path hosts_;
    std::filesystem::path resolv_;
};

struct Typed {
    const char* name;
    const char* text;
};

class JoinOverIpv6 : public ::testing::TestWithParam<Typed> {};

// The joiner's namespace has no IPv4 address but loopback's: any link it makes is IPv6.
TEST_P(JoinOverIpv6, LinksAndBothDraw) {
    SKIP_WITHOUT_SECOND_NAMESPACE();
    const JoinerNamespace joinerSide;
    ASSERT_TRUE(joinerSide.ok()) << joinerSide.report();
    LinkedPair pair(linuxCopy("host"), joinerSide.joiner("join"));
    ASSERT_NO_FATAL_FAILURE(pair.toMenus());
    ASSERT_NO_FATAL_FAILURE(pair.hostWaits());
    // The waiting screen lists the host's addresses, IPv6 below IPv4 (its lines are on standard
    // output too).
    ASSERT_TRUE(pair.host().program().waitForLine("Address: 192.168.77.1", 5s).has_value())
        << pair.host().program().report();
    ASSERT_TRUE(pair.host().program().waitForLine("IPv6: ", 1s).has_value());
    ASSERT_TRUE(pair.host().program().waitForLine("Port 46697", 1s).has_value());
    const std::string said = pair.host().program().stdoutText();
    EXPECT_NE(said.find("2001:db8::1\n"), std::string::npos) << said;
    EXPECT_NE(said.find("fd00:77::1\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("fe80:"), std::string::npos) << "a link-local address listed\n" << said;
    std::this_thread::sleep_for(300ms);
    if (const auto shot = pair.host().window()->capture())
        shot->savePng(artifactDir() / "waiting-ipv6.png");

    const auto typed = Clock::now();
    ASSERT_NO_FATAL_FAILURE(pair.join().joins(GetParam().text));
    ASSERT_NO_FATAL_FAILURE(pair.host().toCanvas());
    ASSERT_NO_FATAL_FAILURE(pair.join().toCanvas());
    std::printf("typed %s: linked %.2f s after Return\n", GetParam().text, secondsSince(typed));
    ASSERT_NO_FATAL_FAILURE(drawAndSee(pair.host(), pair.join()));
    ASSERT_NO_FATAL_FAILURE(drawAndSee(pair.join(), pair.host()));
    if (const auto shot = pair.join().window()->capture())
        shot->savePng(artifactDir() / "join-drawn.png");

    // Exit on the host; the joiner sees its friend leave, and a key ends it.
    pair.host().window()->moveMouse(750, 550);
    pair.host().display().mouseDown();
    EXPECT_EQ(pair.host().program().waitForExit(10s), exitedWith(0));
    pair.host().display().mouseUp();
    ASSERT_TRUE(comesToShow(*pair.join().window(), endingShown));
    EXPECT_TRUE(pair.join().key("space"));
    EXPECT_EQ(pair.join().program().waitForExit(10s), exitedWith(0))
        << pair.join().program().report();
}

INSTANTIATE_TEST_SUITE_P(Forms, JoinOverIpv6,
                         ::testing::Values(Typed{"Literal", "2001:db8::1"},
                                           Typed{"Bracketed", "[2001:db8::1]"},
                                           Typed{"NameFromTheHostsFile", "quillo-friend"}),
                         [](const auto& info) { return std::string(info.param.name); });

// No machine has the name: the error box comes at once, not after 21 s, and closing it ends
// the joiner with status 3.
TEST(JoinByName, ANameNobodyHasShowsTheErrorBoxAtOnceAndEndsWithStatus3) {
    SKIP_WITHOUT_SECOND_NAMESPACE();
    const JoinerNamespace joinerSide;
    ASSERT_TRUE(joinerSide.ok()) << joinerSide.report();
    Running join(joinerSide.joiner("join"));
    ASSERT_NO_FATAL_FAILURE(join.toMenu());
    const auto typed = Clock::now();
    ASSERT_NO_FATAL_FAILURE(join.joins("no-such-machine.invalid"));
    const std::vector<Window> boxes = join.display().findWindowsTitled("Error", 5s);
    const double after = secondsSince(typed);
    std::printf("the error box showed %.2f s after Return\n", after);
    ASSERT_EQ(boxes.size(), 1u) << join.program().report();
    EXPECT_LT(after, 5.0);
    std::this_thread::sleep_for(300ms);
    if (const auto shot = join.display().capture())
        shot->savePng(artifactDir() / "no-such-machine.png");
    EXPECT_TRUE(join.program().running()) << "the box waits for its answer";
    ASSERT_TRUE(boxes[0].sendKey("Return"));
    EXPECT_EQ(join.program().waitForExit(10s), exitedWith(3)) << join.program().report();
}

}  // namespace

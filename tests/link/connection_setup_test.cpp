// Hosting and joining on loopback, port 46697, each case in a network namespace of its own
// (the program's main makes it). A failed step ends the process, so those cases run in a child
// (death tests); the headless message box writes "Error: <text>" to standard error, which the
// child's output is matched against.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>

#include "support/pictures_sandbox.h"

#include "app/program_entry.h"
#include "kit/testing/tx_test.h"
#include "kit/tx.h"
#include "link/connection_setup.h"
#include "link/drawing_port.h"
#include "link/peer_messages.h"
#include "link/typed_address.h"
#include "platform/address_lookup.h"
#include "platform/interface_addresses.h"
#include "platform/win_keys.h"
#include "platform/win_sockets.h"
#include "support/loopback_sockets.h"
#include "support/own_network.h"
#include "support/silent_name_server.h"

// Death tests on Windows know only gtest's simple expressions.
#if GTEST_USES_SIMPLE_RE
#define ANY_NUMBER_PATTERN "\\d+"
#else
#define ANY_NUMBER_PATTERN "[0-9]+"
#endif

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

sockaddr_in drawingPort(const char* address) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(DrawingPort);
    result.sin_addr.s_addr = inet_addr(address);
    return result;
}

// A socket listening on the drawing port, as another program holding it would.
SOCKET listenOnDrawingPort(int backlog, bool reuseAddress, const char* address = "0.0.0.0") {
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    if (reuseAddress) setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in at = drawingPort(address);
    if (bind(s, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 ||
        listen(s, backlog) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// One connection attempt to the host on loopback: the socket, or INVALID_SOCKET with the
// error number in `error`.
SOCKET connectToHost(int& error) {
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in at = drawingPort("127.0.0.1");
    if (connect(s, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0) return s;
    error = WSAGetLastError();
    closesocket(s);
    return INVALID_SOCKET;
}

// Connects once the host listens (it may still be starting).
SOCKET connectWhenHostListens() {
    for (int attempt = 0; attempt < 500; ++attempt) {
        int error = 0;
        const SOCKET s = connectToHost(error);
        if (s != INVALID_SOCKET) return s;
        std::this_thread::sleep_for(10ms);
    }
    return INVALID_SOCKET;
}

// Waits up to `ms` for bytes on `s`; the count received (0 closed, -1 error or nothing came).
int receiveWithin(SOCKET s, char* bytes, int size, int ms) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval timeout{ms / 1000, (ms % 1000) * 1000};
    if (select(s + 1, &readable, nullptr, nullptr, &timeout) <= 0) return -1;
    return int(recv(s, bytes, std::size_t(size), 0));
}

// Plays the peer that leaves: sends the close notice, then types keys until the side under
// test (running `side` on its own thread) has left its "Client disconnected" screen.
// True when it returned within the time.
bool endLinkFromPeer(SOCKET peer, std::thread& side, std::atomic<bool>& returned) {
    sendCloseNotice(peer);
    for (int i = 0; i < 100 && !returned.load(); ++i) {
        std::this_thread::sleep_for(50ms);
        txtest::typeText("x");
    }
    const bool ended = returned.load();
    if (ended) side.join();
    return ended;
}

// The user presses Escape after `afterMs` and keeps it down until `done`: a held key ends the
// wait at its next look, however late the host reaches it.
std::thread holdEscapeUntil(const std::atomic<bool>& done, int afterMs) {
    return std::thread([&done, afterMs] {
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        txtest::setKey(VK_ESCAPE, true);
        for (int i = 0; i < 1000 && !done.load(); ++i) std::this_thread::sleep_for(10ms);
        txtest::setKey(VK_ESCAPE, false);
    });
}

int exactPixelsOf(COLORREF color) {
    int count = 0;
    for (COLORREF pixel : txtest::presentedFrame()) count += pixel == color ? 1 : 0;
    return count;
}

// A death test's child runs the test body again up to its statement; what the parent already
// holds (the port) must not be taken again there.
bool inDeathTestChild() { return !GTEST_FLAG_GET(internal_run_death_test).empty(); }

SocketAddress at(const char* typed) { return readTypedAddress(typed, DrawingPort).address; }

// A listener on the drawing port at one address: answering, or silent (its accept queue taken
// by one connection, so that every other request goes unanswered).
class Listener {
public:
    Listener(const char* address, bool answers) {
        const SocketAddress where = at(address);
        socket_ = socket(where.family(), SOCK_STREAM, 0);
        const int on = 1;
        setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (where.family() == AF_INET6)
            setsockopt(socket_, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        if (bind(socket_, where.get(), where.size) != 0 || listen(socket_, answers ? 4 : 0) != 0) {
            closesocket(socket_);
            socket_ = INVALID_SOCKET;
            return;
        }
        if (!answers) {
            filler_ = socket(where.family(), SOCK_STREAM, 0);
            if (connect(filler_, where.get(), where.size) != 0) {
                closesocket(socket_);
                socket_ = INVALID_SOCKET;
            }
        }
    }
    ~Listener() {
        if (filler_ != INVALID_SOCKET) closesocket(filler_);
        if (socket_ != INVALID_SOCKET) closesocket(socket_);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    bool ok() const { return socket_ != INVALID_SOCKET; }
    // Whether a connection waits to be taken, at most `ms` later.
    bool knockedWithin(int ms) const {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(socket_, &readable);
        timeval timeout{ms / 1000, (ms % 1000) * 1000};
        return select(socket_ + 1, &readable, nullptr, nullptr, &timeout) > 0;
    }

private:
    SOCKET socket_ = INVALID_SOCKET;
    SOCKET filler_ = INVALID_SOCKET;
};

class DrawingPortTest : public testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_OWN_NETWORK();
        testsupport::sandboxPictures();  // a linked run saves its picture there
    }
};

class ConnectionSetupDeathTest : public DrawingPortTest {};
class HostWait : public DrawingPortTest {};
class HostAgainDeathTest : public DrawingPortTest {};
class JoinedLink : public DrawingPortTest {};

// --- Failed steps -------------------------------------------------------------------------

// The holder allows address reuse itself (as a second copy hosting would), and still the host's
// own reuse of the address does not let it share a port that is listened on.
TEST_F(ConnectionSetupDeathTest, HostingOnAPortThatIsHeldGivesTheBindError) {
    testnet::SocketsStarted started;
    SOCKET holder = INVALID_SOCKET;
    if (!inDeathTestChild()) {
        holder = listenOnDrawingPort(1, true);
        ASSERT_NE(holder, INVALID_SOCKET);
    }
    EXPECT_EXIT(ConnectionSetup::host(), testing::ExitedWithCode(3),
                "Error: Bind error #10048!\nAnother program is using port 46697\\.");
    if (holder != INVALID_SOCKET) closesocket(holder);
}

// The host's one socket takes both families, so a holder of either keeps it out: one on
// 127.0.0.1 alone too (an IPv6-only socket would bind beside it and leave IPv4 peers out).
TEST_F(ConnectionSetupDeathTest, AnIpv6OrIpv4HolderOfThePortGivesTheBindError) {
    testnet::SocketsStarted started;
    for (const char* heldAt : {"::", "::1", "127.0.0.1"}) {
        std::optional<Listener> holder;
        if (!inDeathTestChild()) {
            holder.emplace(heldAt, true);
            ASSERT_TRUE(holder->ok()) << heldAt;
        }
        EXPECT_EXIT(ConnectionSetup::host(), testing::ExitedWithCode(3),
                    "Error: Bind error #10048!\nAnother program is using port 46697\\.")
            << heldAt;
    }
}

TEST_F(ConnectionSetupDeathTest, JoiningWhereNobodyHostsIsRefusedAtOnce) {
    const auto start = Clock::now();
    EXPECT_EXIT(ConnectionSetup::join("127.0.0.1"), testing::ExitedWithCode(3),
                "Error: Connect error #10061!\nNobody is hosting at that address\\.");
    EXPECT_LT(msSince(start), 10000);
}

TEST_F(ConnectionSetupDeathTest, JoiningATextThatIsNoAddressGivesTheConnectError) {
    for (const char* address : {"", "abc", "256.1.1.1", "1.2.3.4.5"}) {
        EXPECT_EXIT(ConnectionSetup::join(address), testing::ExitedWithCode(3),
                    "Error: Connect error #" ANY_NUMBER_PATTERN "!")
            << "'" << address << "'";
    }
}

// What is no address fails at once, with its own line, and never waits for a connection.
TEST_F(ConnectionSetupDeathTest, ATextThatIsNoAddressSaysWhyAtOnce) {
    struct Case {
        const char* typed;
        const char* line;
    } cases[] = {
        {"", "That is not an address or a machine name\\."},
        {"1.2.3", "That is not an IPv4 address\\."},
        {"010.1.1.1", "That is not an IPv4 address\\."},
        {"3232255489", "That is not an IPv4 address\\."},
        {"host name", "That is not an address or a machine name\\."},
        {"2001:db8:::1", "That is not an address or a machine name\\."},
        {"fe80::1", "A link-local address needs its interface after %, as in fe80::1%eth0\\."},
        {"fe80::1%nosuchif0", "This machine has no network interface of that name\\."},
    };
    for (const Case& c : cases) {
        const auto start = Clock::now();
        EXPECT_EXIT(ConnectionSetup::join(c.typed), testing::ExitedWithCode(3),
                    std::string("Error: Connect error #10051!\n") + c.line)
            << "'" << c.typed << "'";
        EXPECT_LT(msSince(start), 3000) << c.typed;
    }
}

TEST_F(ConnectionSetupDeathTest, ANameWithNoAddressSaysNoMachineHasItWithoutTheWait) {
    const auto start = Clock::now();
    EXPECT_EXIT(ConnectionSetup::join("no-such-machine.invalid"), testing::ExitedWithCode(3),
                "Error: Connect error #10051!\nNo machine of that name was found\\.");
    EXPECT_LT(msSince(start), 5000);
}

TEST_F(ConnectionSetupDeathTest, AnIpv6AddressWhereNobodyHostsIsRefusedAtOnce) {
    for (const char* typed : {"::1", "[::1]"}) {
        const auto start = Clock::now();
        EXPECT_EXIT(ConnectionSetup::join(typed), testing::ExitedWithCode(3),
                    "Error: Connect error #10061!\nNobody is hosting at that address\\.")
            << typed;
        EXPECT_LT(msSince(start), 5000);
    }
}

// This namespace has loopback alone: no route to any other network.
TEST_F(ConnectionSetupDeathTest, AnAddressWithNoRouteToItSaysSo) {
    EXPECT_EXIT(ConnectionSetup::join("2001:db8::9"), testing::ExitedWithCode(3),
                "Error: Connect error #10051!\nThis machine has no route to that address\\.");
    // A dotted IPv4 address keeps the line it always had.
    EXPECT_EXIT(ConnectionSetup::join("192.0.2.1"), testing::ExitedWithCode(3),
                "Error: Connect error #10051!\nThat is not an IPv4 address\\.");
}

#ifndef _WIN32
// The name server never answers: the look-up is part of the attempt's time, not added to it.
TEST_F(ConnectionSetupDeathTest, ANameServerThatNeverAnswersEndsWithTheTimeOutError) {
    if (geteuid() != 0) GTEST_SKIP() << "binding a resolv.conf of its own needs root";
    const auto start = Clock::now();
    EXPECT_EXIT(
        {
            if (*testsupport::askASilentNameServer() != '\0') std::exit(20);
            ConnectionSetup::join("quillo-friend.example", 1500);
        },
        testing::ExitedWithCode(3),
        "Error: Connect error #10060!\nNothing answered within 21 seconds\\.");
    const long long waited = msSince(start);
    EXPECT_GE(waited, 1500);
    EXPECT_LT(waited, 4000);
}
#endif

// A listener whose accept queue is full drops new connection requests unanswered.
class UnansweredHost : public DrawingPortTest {
protected:
    void SetUp() override {
        DrawingPortTest::SetUp();
        if (IsSkipped() || inDeathTestChild()) return;
        listener = listenOnDrawingPort(0, true, "127.0.0.1");
        ASSERT_NE(listener, INVALID_SOCKET);
        int error = 0;
        filler = connectToHost(error);  // takes the one place in the queue
        ASSERT_NE(filler, INVALID_SOCKET) << error;
    }
    void TearDown() override {
        if (filler != INVALID_SOCKET) closesocket(filler);
        if (listener != INVALID_SOCKET) closesocket(listener);
        DrawingPortTest::TearDown();
    }
    testnet::SocketsStarted started;
    SOCKET listener = INVALID_SOCKET;
    SOCKET filler = INVALID_SOCKET;
};

TEST_F(UnansweredHost, JoiningGivesUpWithTheTimeOutError) {
    const auto start = Clock::now();
    EXPECT_EXIT(ConnectionSetup::join("127.0.0.1", 1000), testing::ExitedWithCode(3),
                "Error: Connect error #10060!\nNothing answered within 21 seconds\\.");
    const long long waited = msSince(start);
    EXPECT_GE(waited, 1000);
    EXPECT_LT(waited, 8000);
}

TEST_F(UnansweredHost, JoiningGivesUpAfterTwentyOneSeconds) {
    const auto start = Clock::now();
    EXPECT_EXIT(ConnectionSetup::join("127.0.0.1"), testing::ExitedWithCode(3),
                "Error: Connect error #10060!");
    const long long waited = msSince(start);
    EXPECT_GE(waited, 21000);
    EXPECT_LT(waited, 30000);
}

// --- The host's wait ----------------------------------------------------------------------

TEST_F(HostWait, EscapeGivesItUpWithNoLinkAndNoMessage) {
    txtest::clearMessageBoxes();
    // A press from before the wait is no answer to it.
    txtest::setKey(VK_ESCAPE, true);
    txtest::setKey(VK_ESCAPE, false);
    std::atomic<bool> returned{false};
    const auto start = Clock::now();
    std::thread user = holdEscapeUntil(returned, 400);
    EXPECT_EQ(ConnectionSetup::host(), INVALID_SOCKET);
    const long long waited = msSince(start);
    returned = true;
    user.join();
    EXPECT_GE(waited, 400);
    EXPECT_LT(waited, 5000);
    EXPECT_TRUE(txtest::messageBoxes().empty());
    // The waiting text was shown, in its colour.
    EXPECT_GT(exactPixelsOf(0x96C864), 100);
    // Windows Sockets was shut down and the port let go.
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    testnet::SocketsStarted started;
    const SOCKET again = listenOnDrawingPort(1, true);  // refused while anything listens
    EXPECT_NE(again, INVALID_SOCKET);
    closesocket(again);
}

TEST_F(HostWait, TheWaitingTextIsCentredOnTheCanvasNotCleared) {
    // A mark that a cleared canvas would lose.
    txSetFillColor(0x0000FF);
    txSetColor(0x0000FF);
    txRectangle(0, 0, 10, 10);
    txSetFillColor(0x000000);
    std::atomic<bool> returned{false};
    std::thread user = holdEscapeUntil(returned, 300);
    EXPECT_EQ(ConnectionSetup::host(), INVALID_SOCKET);
    returned = true;
    user.join();
    std::this_thread::sleep_for(100ms);  // the window presents the canvas every 10 ms
    EXPECT_EQ(txGetPixel(5, 5), 0x0000FFu);
    EXPECT_EQ(txtest::redrawLockCount(), 0);
    txSelectFont("Papyrus", 70, 0, 0, false, false, false);
    const SIZE size = txGetTextExtent("Waiting for connections...");
    const int left = 400 - size.cx / 2;
    const int top = 300 - size.cy / 2;
    // Every pixel of the text's colour down to its bottom lies in its box.
    int inside = 0;
    int outside = 0;
    const std::vector<COLORREF> frame = txtest::presentedFrame();
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            if (frame[std::size_t(y * 800 + x)] != 0x96C864) continue;
            if (y >= top + size.cy) continue;  // the smaller lines below, counted next
            const bool in = x >= left && x < left + size.cx && y >= top && y < top + size.cy;
            (in ? inside : outside) += 1;
        }
    }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
    // Below it, smaller, the lines that tell a friend where to join.
    int below = 0;
    for (int y = top + size.cy; y < 600; ++y)
        for (int x = 0; x < 800; ++x) below += frame[std::size_t(y * 800 + x)] == 0x96C864;
    EXPECT_GT(below, 100);
}

TEST_F(HostWait, TheRouterLineIsRedrawnWhenTheRouterAnswers) {
    // No router here (loopback only): "Asking..." at once, one line; then, once every
    // protocol's window has passed, the two lines of no port opened, in the same place.
    auto greenBelowWaiting = [] {
        txSelectFont("Papyrus", 70, 0, 0, false, false, false);
        const int bottom = 300 + txGetTextExtent("Waiting for connections...").cy / 2;
        const std::vector<COLORREF> frame = txtest::presentedFrame();
        int green = 0;
        for (int y = bottom; y < 600; ++y)
            for (int x = 0; x < 800; ++x) green += frame[std::size_t(y * 800 + x)] == 0x96C864;
        return green;
    };
    // The asking line is up at 400 ms; the answer comes some 3 s in, later on a loaded machine:
    // the watcher waits for it, up to a bound, and only then does the user give the wait up.
    std::atomic<bool> returned{false};
    std::atomic<bool> seen{false};
    std::atomic<int> asking{0};
    std::atomic<int> answered{0};
    std::thread watcher([&] {
        std::this_thread::sleep_for(400ms);
        asking = greenBelowWaiting();
        for (int i = 0; i < 150 && answered.load() <= asking.load() + 300; ++i) {
            std::this_thread::sleep_for(100ms);
            answered = greenBelowWaiting();
        }
        seen = true;
    });
    std::thread user([&] {
        while (!seen.load()) std::this_thread::sleep_for(10ms);
        txtest::setKey(VK_ESCAPE, true);
        for (int i = 0; i < 1000 && !returned.load(); ++i) std::this_thread::sleep_for(10ms);
        txtest::setKey(VK_ESCAPE, false);
    });
    EXPECT_EQ(ConnectionSetup::host(), INVALID_SOCKET);
    returned = true;
    user.join();
    watcher.join();
    EXPECT_GT(answered.load(), asking.load() + 300)
        << "the line was not redrawn with the router's answer";
}

TEST(HostWaitLines, TheRouterLinesSayWhatTheRouterDid) {
    using router::Outcome;
    struct Case {
        Outcome outcome;
        router::Ipv4 outside;
        std::vector<std::string> lines;
    } cases[] = {
        {Outcome::Asking, 0, {"Asking the router to open port 46697..."}},
        {Outcome::Mapped,
         0x194D0001,
         {"Internet address: 25.77.0.1 (the router opened port 46697)"}},
        {Outcome::PrivateOutside,
         0x64400001,
         {"The router's own internet address 100.64.0.1 is private (double NAT):",
          "friends outside this network cannot join."}},
        {Outcome::PrivateOutside,
         0,
         {"The router has no public internet address (double or carrier NAT):",
          "friends outside this network cannot join."}},
        {Outcome::NoRouter,
         0,
         {"No router opened port 46697: friends outside cannot join.",
          "Forward TCP port 46697 to 192.168.77.2 on the router by hand."}},
        {Outcome::Taken,
         0,
         {"The router keeps port 46697 for another machine.",
          "Free it there, or forward it to this machine by hand."}},
        {Outcome::Refused,
         0,
         {"The router refused to open port 46697.",
          "Allow UPnP or NAT-PMP there, or forward it by hand."}},
    };
    for (const Case& c : cases) {
        router::Report report;
        report.outcome = c.outcome;
        report.outside = c.outside;
        EXPECT_EQ(ConnectionSetup::routerLines(report, "192.168.77.2"), c.lines);
    }
    router::Report none;
    none.outcome = Outcome::NoRouter;
    EXPECT_EQ(ConnectionSetup::routerLines(none, "")[1],
              "Forward TCP port 46697 to this machine on the router by hand.");
}

TEST(HostWaitLines, TheAddressesThePortAndEscape) {
    EXPECT_EQ(ConnectionSetup::waitingLines({}),
              (std::vector<std::string>{"Address: 127.0.0.1 (this machine only)", "Port 46697",
                                        "Escape cancels"}));
    EXPECT_EQ(ConnectionSetup::waitingLines({"192.168.1.20"}),
              (std::vector<std::string>{"Address: 192.168.1.20", "Port 46697", "Escape cancels"}));
    EXPECT_EQ(ConnectionSetup::waitingLines({"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"}),
              (std::vector<std::string>{"Addresses: 10.0.0.1, 10.0.0.2, 10.0.0.3", "10.0.0.4",
                                        "Port 46697", "Escape cancels"}));
}

// IPv6 addresses below the IPv4 ones, one to a line, in the room that is left.
TEST(HostWaitLines, TheIpv6AddressesFollowOneToALine) {
    using Lines = std::vector<std::string>;
    const Lines six = {"2001:db8::1", "2001:db8::2", "2001:db8::3", "2001:db8::4"};
    const Lines ipv4x7 = {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4",
                          "10.0.0.5", "10.0.0.6", "10.0.0.7"};
    const Lines ipv4x12 = {"10.0.0.1", "10.0.0.2",  "10.0.0.3",  "10.0.0.4",
                           "10.0.0.5", "10.0.0.6",  "10.0.0.7",  "10.0.0.8",
                           "10.0.0.9", "10.0.0.10", "10.0.0.11", "10.0.0.12"};
    const std::string tail = "Port 46697|Escape cancels";
    auto joined = [](const Lines& lines) {
        std::string text;
        for (const std::string& line : lines) text += (text.empty() ? "" : "|") + line;
        return text;
    };
    struct Case {
        Lines ipv4;
        Lines ipv6;
        std::string lines;
    } cases[] = {
        {{}, {"2001:db8::1"}, "IPv6: 2001:db8::1|" + tail},
        {{"192.168.1.20"},
         {"2001:db8::1", "fd00:77::1"},
         "Address: 192.168.1.20|IPv6: 2001:db8::1|fd00:77::1|" + tail},
        {{"192.168.1.20"},
         six,
         "Address: 192.168.1.20|IPv6: 2001:db8::1|2001:db8::2|2001:db8::3|" + tail},
        {ipv4x7, six,
         "Addresses: 10.0.0.1, 10.0.0.2, 10.0.0.3|10.0.0.4, 10.0.0.5, 10.0.0.6|10.0.0.7|"
         "IPv6: 2001:db8::1|2001:db8::2|" +
             tail},
        {ipv4x12, six,
         "Addresses: 10.0.0.1, 10.0.0.2, 10.0.0.3|10.0.0.4, 10.0.0.5, 10.0.0.6|"
         "10.0.0.7, 10.0.0.8, 10.0.0.9|10.0.0.10, 10.0.0.11, 10.0.0.12|IPv6: 2001:db8::1|" +
             tail},
    };
    for (const Case& c : cases)
        EXPECT_EQ(joined(ConnectionSetup::waitingLines(c.ipv4, c.ipv6)), c.lines);
}

TEST(HostWaitLines, OnAMachineWithOnlyLoopbackNoAddressIsListed) {
#ifdef _WIN32
    GTEST_SKIP() << "needs a network namespace of the test's own, which Windows has not";
#else
    // A network namespace of its own has only the loopback interface.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (unshare(CLONE_NEWNET) != 0) _exit(77);
        _exit(ipv4InterfaceAddresses().empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no network namespace of our own here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Here, none of the listed addresses is a loopback one.
    for (const std::string& address : ipv4InterfaceAddresses())
        EXPECT_NE(address.rfind("127.", 0), 0u);
#endif
}

// A veth pair in the case's own namespace, with global, unique local and link-local IPv6
// addresses: only those that reach past the link are listed, each once, and no more than the
// bound however many there are.
TEST(HostWaitLines, TheGlobalIpv6AddressesAreListedAndBounded) {
#ifdef _WIN32
    GTEST_SKIP() << "needs a network namespace of the test's own, which Windows has not";
#else
    SKIP_WITHOUT_OWN_NETWORK();
    if (geteuid() != 0) GTEST_SKIP() << "making interfaces needs root";
    auto ip = [](const std::string& arguments) {
        return std::system(("ip " + arguments + " >/dev/null 2>&1").c_str()) == 0;
    };
    ASSERT_TRUE(ip("link add qv6a type veth peer name qv6b")) << "no veth here?";
    ASSERT_TRUE(ip("address add 2001:db8::1/64 dev qv6a nodad"));
    ASSERT_TRUE(ip("address add fd00:77::1/64 dev qv6a nodad"));
    ASSERT_TRUE(ip("address add fe80::77/64 dev qv6a nodad"));
    ASSERT_TRUE(ip("address add 192.168.77.2/24 dev qv6a"));
    ASSERT_TRUE(ip("link set qv6a up") && ip("link set qv6b up"));
    std::vector<std::string> listed = ipv6InterfaceAddresses();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"2001:db8::1", "fd00:77::1"}));
    EXPECT_EQ(ipv4InterfaceAddresses(), std::vector<std::string>{"192.168.77.2"});
    // An interface that is down lists nothing.
    ASSERT_TRUE(ip("address add 2001:db8:1::1/64 dev qv6b nodad") && ip("link set qv6b down"));
    EXPECT_EQ(ipv6InterfaceAddresses().size(), 2u);
    for (int i = 2; i < 14; ++i)
        ASSERT_TRUE(ip("address add 2001:db8::" + std::to_string(i) + "/64 dev qv6a nodad"));
    EXPECT_EQ(ipv6InterfaceAddresses().size(), maxIpv6InterfaceAddresses);
    ip("link del qv6a");
#endif
}

TEST(ErrorExplanation, APlainLineForEachNumber) {
    EXPECT_STREQ(ConnectionSetup::errorExplanation(10061), "Nobody is hosting at that address.");
    EXPECT_STREQ(ConnectionSetup::errorExplanation(10060), "Nothing answered within 21 seconds.");
    EXPECT_STREQ(ConnectionSetup::errorExplanation(10048), "Another program is using port 46697.");
    EXPECT_STREQ(ConnectionSetup::errorExplanation(10051), "That is not an IPv4 address.");
    EXPECT_STREQ(ConnectionSetup::errorExplanation(10049), "That is not an IPv4 address.");
    EXPECT_STREQ(ConnectionSetup::errorExplanation(10093), ConnectionSetup::errorExplanation(0));
}

// --- Linked -------------------------------------------------------------------------------

// The host under test runs on its own thread; the test plays the joining peer.
class HostedLink : public DrawingPortTest {
protected:
    void startHost() {
        returned = false;
        host = std::thread([this] {
            drawOnLink(ConnectionSetup::host(), PeerRole::Host);
            returned = true;
        });
    }
    void TearDown() override {
        if (host.joinable()) host.join();
        DrawingPortTest::TearDown();
    }
    std::thread host;
    std::atomic<bool> returned{false};
};

TEST_F(HostedLink, ALateJoinerIsRefusedAtOnceAndThePeerCanEndTheLink) {
    txtest::clearMessageBoxes();
    startHost();
    const SOCKET peer = connectWhenHostListens();
    ASSERT_NE(peer, INVALID_SOCKET);
    // The shared canvas runs: its first state message comes.
    char bytes[900];
    const int got = receiveWithin(peer, bytes, sizeof bytes, 5000);
    ASSERT_GT(got, 0);
    const StateMessage first = parseStateMessage(bytes, got);
    EXPECT_EQ(first.radius, 1.0f);

    int error = 0;
    const auto start = Clock::now();
    const SOCKET late = connectToHost(error);
    EXPECT_EQ(late, INVALID_SOCKET);
    EXPECT_EQ(error, WSAECONNREFUSED);
    EXPECT_LT(msSince(start), 1000);

    ASSERT_TRUE(endLinkFromPeer(peer, host, returned));
    // The host closed its end.
    EXPECT_LE(receiveWithin(peer, bytes, sizeof bytes, 2000), 0);
    closesocket(peer);
    EXPECT_TRUE(txtest::messageBoxes().empty());
}

// The host closes its end of an ended link first, so the port is left in TIME_WAIT: the next
// host must still bind. Run in a child, where a failed bind shows as its status and box.
TEST_F(HostAgainDeathTest, HostingRightAfterALinkEndedBinds) {
    auto twoHosts = [] {
        std::atomic<bool> returned{false};
        std::thread host([&] {
            drawOnLink(ConnectionSetup::host(), PeerRole::Host);
            returned = true;
        });
        const SOCKET peer = connectWhenHostListens();
        char bytes[900];
        if (peer == INVALID_SOCKET || receiveWithin(peer, bytes, sizeof bytes, 5000) <= 0)
            std::exit(10);
        if (!endLinkFromPeer(peer, host, returned)) std::exit(11);
        // The peer's end stays open until the host has closed: the host closed first.
        closesocket(peer);

        std::atomic<bool> secondReturned{false};
        std::thread user = holdEscapeUntil(secondReturned, 300);
        if (ConnectionSetup::host() != INVALID_SOCKET) std::exit(12);
        secondReturned = true;
        user.join();
        std::fprintf(stderr, "hosted twice\n");
        std::exit(0);
    };
    EXPECT_EXIT(twoHosts(), testing::ExitedWithCode(0), "hosted twice");
}

bool sendsAtOnce(SOCKET s) {
    int on = 0;
    socklen_t size = sizeof on;
    return getsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, &size) == 0 && on != 0;
}

SOCKET connectWhenListening(const char* typed) {
    const SocketAddress where = at(typed);
    for (int attempt = 0; attempt < 500; ++attempt) {
        const SOCKET s = socket(where.family(), SOCK_STREAM, 0);
        if (connect(s, where.get(), where.size) == 0) return s;
        closesocket(s);
        std::this_thread::sleep_for(10ms);
    }
    return INVALID_SOCKET;
}

int familyOf(SOCKET s) {
    sockaddr_storage local{};
    socklen_t size = sizeof local;
    if (getsockname(s, reinterpret_cast<sockaddr*>(&local), &size) != 0) return -1;
    return local.ss_family;
}

// One IPv6 socket takes peers of both families (an IPv4 one as ::ffff:127.0.0.1).
TEST_F(HostedLink, PeersOfEitherFamilyAreTakenOnTheOneSocket) {
    for (const char* peerAt : {"::1", "127.0.0.1"}) {
        SOCKET hosted = INVALID_SOCKET;
        std::thread hosting([&] { hosted = ConnectionSetup::host(); });
        const SOCKET peer = connectWhenListening(peerAt);
        hosting.join();
        ASSERT_NE(peer, INVALID_SOCKET) << peerAt;
        ASSERT_NE(hosted, INVALID_SOCKET) << peerAt;
        EXPECT_EQ(familyOf(hosted), AF_INET6) << peerAt;
        EXPECT_TRUE(sendsAtOnce(hosted));
        closesocket(peer);
        ConnectionSetup::finish(hosted);
    }
}

#ifndef _WIN32
// From here on socket(AF_INET6, ...) fails with EAFNOSUPPORT, as on a kernel without IPv6: a
// seccomp filter on this thread and those it starts.
bool withoutIpv6() {
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_INET6, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAFNOSUPPORT),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

class HostWithoutIpv6DeathTest : public DrawingPortTest {};

// Where the machine has no IPv6 the host listens on IPv4 alone, and an IPv4 peer links.
TEST_F(HostWithoutIpv6DeathTest, HostsOnIpv4Alone) {
    EXPECT_EXIT(
        {
            if (!withoutIpv6()) std::exit(20);
            SOCKET peer = INVALID_SOCKET;
            std::thread joiner([&] { peer = connectWhenListening("127.0.0.1"); });
            const SOCKET hosted = ConnectionSetup::host();
            joiner.join();
            if (hosted == INVALID_SOCKET || peer == INVALID_SOCKET) std::exit(21);
            std::fprintf(stderr, "linked over family %d\n", familyOf(hosted));
            std::exit(familyOf(hosted) == AF_INET ? 0 : 22);
        },
        testing::ExitedWithCode(0), "linked over family 2");
}
#endif

// Each frame's small message must leave at once, not wait for the previous one's
// acknowledgement: both ends of the link turn Nagle's algorithm off.
TEST_F(HostedLink, BothEndsOfTheLinkSendEachMessageAtOnce) {
    SOCKET hosted = INVALID_SOCKET;
    std::thread hosting([&] { hosted = ConnectionSetup::host(); });
    const SOCKET peer = connectWhenHostListens();
    hosting.join();
    ASSERT_NE(hosted, INVALID_SOCKET);
    EXPECT_TRUE(sendsAtOnce(hosted));
    closesocket(peer);
    ConnectionSetup::finish(hosted);

    // finish() has ended the host's Windows Sockets; the test's own listener needs its own.
    testnet::SocketsStarted started;
    const SOCKET listener = listenOnDrawingPort(1, true);
    ASSERT_NE(listener, INVALID_SOCKET);
    SOCKET joined = INVALID_SOCKET;
    std::thread joining([&] { joined = ConnectionSetup::join("127.0.0.1"); });
    const SOCKET accepted = accept(listener, nullptr, nullptr);
    joining.join();
    closesocket(listener);
    ASSERT_NE(joined, INVALID_SOCKET);
    EXPECT_TRUE(sendsAtOnce(joined));
    closesocket(accepted);
    ConnectionSetup::finish(joined);
}

// --- A name's addresses, in turn ------------------------------------------------------------

std::string peerOf(SOCKET s) {
    SocketAddress peer;
    peer.size = sizeof peer.storage;
    if (getpeername(s, reinterpret_cast<sockaddr*>(&peer.storage), &peer.size) != 0) return "?";
    return describe(peer);
}

class ConnectInTurn : public DrawingPortTest {
protected:
    testnet::SocketsStarted started;
};

// Refused ones (nobody at 127.0.0.2 or ::1) give way to the next at once; the first that
// answers is linked, and none after it is asked.
TEST_F(ConnectInTurn, TheFirstThatAnswersIsLinkedAndNoneAfterItIsAsked) {
    const Listener third("127.0.0.3", true);
    const Listener fourth("127.0.0.4", true);
    ASSERT_TRUE(third.ok() && fourth.ok());
    const auto start = Clock::now();
    const ConnectionSetup::Attempt attempt = ConnectionSetup::connectInTurn(
        {at("127.0.0.2"), at("::1"), at("127.0.0.3"), at("127.0.0.4")}, 5000);
    ASSERT_NE(attempt.socket, INVALID_SOCKET) << attempt.error;
    EXPECT_LT(msSince(start), 1000);
    EXPECT_EQ(peerOf(attempt.socket), "127.0.0.3:46697");
    EXPECT_TRUE(third.knockedWithin(1000));
    EXPECT_FALSE(fourth.knockedWithin(300));
    closesocket(attempt.socket);
}

// One that never answers is given its share of the bound, not the whole: the next still links.
TEST_F(ConnectInTurn, OneThatNeverAnswersLeavesTimeForTheNext) {
    const Listener silent("::1", false);
    const Listener answering("127.0.0.1", true);
    ASSERT_TRUE(silent.ok() && answering.ok());
    const auto start = Clock::now();
    const ConnectionSetup::Attempt attempt =
        ConnectionSetup::connectInTurn({at("::1"), at("127.0.0.1")}, 2000);
    const long long took = msSince(start);
    ASSERT_NE(attempt.socket, INVALID_SOCKET) << attempt.error;
    EXPECT_EQ(peerOf(attempt.socket), "127.0.0.1:46697");
    EXPECT_GE(took, 900);  // the silent one was asked first, for half the time
    EXPECT_LT(took, 2000);
    closesocket(attempt.socket);
}

// However many never answer, the whole attempt ends with the bound; a refusal among them is
// what is said, as the likelier reason.
TEST_F(ConnectInTurn, AllOfThemTogetherTakeNoLongerThanTheBound) {
    const Listener a("127.0.0.2", false);
    const Listener b("127.0.0.3", false);
    const Listener c("::1", false);
    ASSERT_TRUE(a.ok() && b.ok() && c.ok());
    struct Case {
        std::vector<SocketAddress> addresses;
        int error;
    } cases[] = {
        {{at("127.0.0.2"), at("127.0.0.3"), at("::1")}, WSAETIMEDOUT},
        {{at("127.0.0.2"), at("127.0.0.9"), at("::1")}, WSAECONNREFUSED},
    };
    for (const Case& c : cases) {
        const auto start = Clock::now();
        const ConnectionSetup::Attempt attempt = ConnectionSetup::connectInTurn(c.addresses, 1500);
        const long long took = msSince(start);
        EXPECT_EQ(attempt.socket, INVALID_SOCKET);
        EXPECT_EQ(attempt.error, c.error);
        EXPECT_FALSE(attempt.noSocket);
        EXPECT_GE(took, 1400);
        EXPECT_LT(took, 2500);
    }
}

// The joiner by IPv6, bracketed or not, and by a name the hosts file gives (localhost: ::1,
// where nobody listens, then 127.0.0.1).
TEST_F(JoinedLink, AnIpv6AddressOrANameLinks) {
    struct Case {
        const char* typed;
        const char* listenAt;
        const char* peer;
    } cases[] = {
        {"::1", "::1", "[::1]:46697"},
        {"[::1]", "::1", "[::1]:46697"},
        {"localhost", "127.0.0.1", "127.0.0.1:46697"},
    };
    for (const Case& c : cases) {
        testnet::SocketsStarted started;
        const Listener listener(c.listenAt, true);
        ASSERT_TRUE(listener.ok()) << c.listenAt;
        const SOCKET joined = ConnectionSetup::join(c.typed, 5000);
        ASSERT_NE(joined, INVALID_SOCKET);
        EXPECT_EQ(peerOf(joined), c.peer) << c.typed;
        EXPECT_TRUE(sendsAtOnce(joined));
        ConnectionSetup::finish(joined);
    }
}

// The test plays the host; the side under test joins on its own thread.
TEST_F(JoinedLink, JoinRunsTheSharedCanvasAndReturnsWhenThePeerLeaves) {
    txtest::clearMessageBoxes();
    testnet::SocketsStarted started;
    const SOCKET listener = listenOnDrawingPort(1, true);
    ASSERT_NE(listener, INVALID_SOCKET);
    std::atomic<bool> returned{false};
    std::thread joiner([&] {
        drawOnLink(ConnectionSetup::join("127.0.0.1"), PeerRole::Joiner);
        returned = true;
    });
    const SOCKET peer = accept(listener, nullptr, nullptr);
    closesocket(listener);
    ASSERT_NE(peer, INVALID_SOCKET);
    char bytes[900];
    // Two frames in lock-step: the joiner's message, ours, and its next one.
    int got = receiveWithin(peer, bytes, sizeof bytes, 5000);
    ASSERT_GT(got, 0);
    sendStateMessage(peer, 10, 20, false, 0xFFFFFF, 1.0f);
    got = receiveWithin(peer, bytes, sizeof bytes, 5000);
    ASSERT_GT(got, 0);
    EXPECT_EQ(parseStateMessage(bytes, got).radius, 1.0f);

    ASSERT_TRUE(endLinkFromPeer(peer, joiner, returned));
    EXPECT_LE(receiveWithin(peer, bytes, sizeof bytes, 2000), 0);
    closesocket(peer);
    EXPECT_TRUE(txtest::messageBoxes().empty());
    started.end();
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR) << "Windows Sockets was left started";
}

}  // namespace

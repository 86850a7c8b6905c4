// Faults of the peer, end to end: real copies of the program on their own X displays, linked
// over loopback, and a peer that is killed, stopped, or drops the connection at a bad moment;
// and the program ended by SIGTERM or SIGINT. The times measured are printed for the record.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "linked_pair.h"

using namespace e2e;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int drawingPort = 46697;

// Seconds from `since` until the window shows the ending screen (at most `timeout`); -1 when
// it did not.
double secondsUntilEnding(const Window& window, Clock::time_point since, Duration timeout) {
    const auto shot = window.captureUntil(endingShown, timeout);
    if (!shot || !endingShown(*shot)) return -1;
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Holds the left button and moves to and fro until told to stop, as a hand drawing does.
class Drawing {
public:
    Drawing(const Display& display, const Window& window, int x0, int y0, int x1, int y1)
        : hand_([&display, &window, x0, y0, x1, y1, this] {
              window.moveMouse(x0, y0);
              display.mouseDown();
              for (int i = 0; !stop_; ++i) {
                  const int step = i % 40 < 20 ? i % 20 : 20 - i % 20;
                  window.moveMouse(x0 + (x1 - x0) * step / 20, y0 + (y1 - y0) * step / 20);
                  std::this_thread::sleep_for(10ms);
              }
              display.mouseUp();
          }) {}
    ~Drawing() { finish(); }
    void finish() {
        stop_ = true;
        if (hand_.joinable()) hand_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread hand_;
};

class LinkedPeers : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_OWN_NETWORK(); }

    // Both copies on the shared canvas.
    void link() {
        pair.emplace(linuxCopy("host"), linuxCopy("join"));
        ASSERT_NO_FATAL_FAILURE(pair->link());
    }
    Running& host() { return pair->host(); }
    Running& join() { return pair->join(); }

    std::optional<LinkedPair> pair;
};

TEST_F(LinkedPeers, PeerKilledWhileBothDrawIsShownGoneWithinASecond) {
    link();
    if (HasFatalFailure()) return;
    Drawing hostHand(host().display(), *host().window(), 100, 150, 300, 250);
    Drawing joinHand(join().display(), *join().window(), 150, 100, 250, 300);
    std::this_thread::sleep_for(500ms);

    const auto killed = Clock::now();
    ::kill(join().program().pid(), SIGKILL);
    const double seconds = secondsUntilEnding(*host().window(), killed, 5s);
    hostHand.finish();
    joinHand.finish();
    std::printf("fault: peer killed with SIGKILL, shown gone after %.2f s\n", seconds);
    EXPECT_GE(seconds, 0) << "never shown gone\n" << host().program().report();
    EXPECT_LT(seconds, 1.0);

    host().window()->sendKey("space");
    EXPECT_EQ(host().program().waitForExit(10s), exitedWith(0)) << host().program().report();
}

TEST_F(LinkedPeers, PeerStoppedIsShownGoneOnceTheSilenceBoundPasses) {
    link();
    if (HasFatalFailure()) return;
    const auto stopped = Clock::now();
    ::kill(join().program().pid(), SIGSTOP);
    const double seconds = secondsUntilEnding(*host().window(), stopped, 20s);
    std::printf("fault: peer stopped with SIGSTOP, shown gone after %.2f s\n", seconds);
    EXPECT_GE(seconds, 9.0) << host().program().report();
    EXPECT_LT(seconds, 12.0);

    // A signal now, while the ending screen waits for a key, ends it too, with status 0.
    ::kill(host().program().pid(), SIGTERM);
    EXPECT_EQ(host().program().waitForExit(10s), exitedWith(0)) << host().program().report();
    ::kill(join().program().pid(), SIGCONT);
}

class SignalledPeer : public LinkedPeers, public ::testing::WithParamInterface<int> {};

TEST_P(SignalledPeer, EndsAsExitEnds) {
    link();
    if (HasFatalFailure()) return;
    Drawing joinHand(join().display(), *join().window(), 150, 100, 250, 300);
    std::this_thread::sleep_for(300ms);

    const auto signalled = Clock::now();
    ::kill(host().program().pid(), GetParam());
    const auto status = host().program().waitForExit(10s);
    const double exitSeconds = std::chrono::duration<double>(Clock::now() - signalled).count();
    const double seconds = secondsUntilEnding(*join().window(), signalled, 5s);
    joinHand.finish();
    std::printf(
        "fault: %s during the shared canvas: exit %s after %.2f s, peer told after %.2f s\n",
        strsignal(GetParam()), status ? describe(*status).c_str() : "none", exitSeconds, seconds);
    EXPECT_EQ(status, exitedWith(0)) << host().program().report();
    EXPECT_GE(seconds, 0) << join().program().report();
    EXPECT_LT(seconds, 1.0);

    join().window()->sendKey("space");
    EXPECT_EQ(join().program().waitForExit(10s), exitedWith(0)) << join().program().report();
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalledPeer, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "Term" : "Interrupt");
                         });

// --- One real copy and a scripted peer ------------------------------------------------------

class ScriptedPeer : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_OWN_NETWORK(); }

    void toMenu() {
        quillo.emplace(linuxCopy("quillo"));
        ASSERT_NO_FATAL_FAILURE(quillo->toMenu());
    }

    // The ending screen, then a key ends the run with status 0.
    void expectShownGoneAndEnds() {
        const double seconds = secondsUntilEnding(*quillo->window(), Clock::now(), 5s);
        EXPECT_GE(seconds, 0) << quillo->program().report();
        quillo->window()->sendKey("space");
        EXPECT_EQ(quillo->program().waitForExit(10s), exitedWith(0)) << quillo->program().report();
    }

    std::optional<Running> quillo;
};

sockaddr_in loopbackDrawingPort() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(drawingPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

struct HostWaitFault {
    const char* name;
    std::string sentBeforeClosing;
    friend void PrintTo(const HostWaitFault& fault, std::ostream* out) { *out << fault.name; }
};

class HostWaitFaults : public ScriptedPeer, public ::testing::WithParamInterface<HostWaitFault> {};

TEST_P(HostWaitFaults, ConnectionClosedIsShownGone) {
    toMenu();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(quillo->hosts());

    const int peer = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopbackDrawingPort();
    ASSERT_EQ(connect(peer, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const std::string& text = GetParam().sentBeforeClosing;
    if (!text.empty()) {
        // Wait for the host's first message, so the half message is what its frame receives.
        char first[256];
        ASSERT_GT(recv(peer, first, sizeof first, 0), 0);
        ASSERT_EQ(send(peer, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size()));
    }
    close(peer);
    expectShownGoneAndEnds();
}

INSTANTIATE_TEST_SUITE_P(Moments, HostWaitFaults,
                         ::testing::Values(HostWaitFault{"RightAfterConnect", ""},
                                           HostWaitFault{"InTheMiddleOfAMessage", "120 200 1 25"}),
                         [](const ::testing::TestParamInfo<HostWaitFault>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ScriptedPeer, HostClosingRightAfterTheJoinerConnectsIsShownGone) {
    toMenu();
    if (HasFatalFailure()) return;
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int reuse = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    const sockaddr_in address = loopbackDrawingPort();
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);

    ASSERT_NO_FATAL_FAILURE(quillo->joins());
    const int peer = accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    close(peer);
    close(listener);
    expectShownGoneAndEnds();
}

// Needs no port: the menu is as far as it goes.
TEST(SignalOutsideTheSharedCanvas, StillEndsTheProgramAtOnce) {
    Running quillo(linuxCopy("quillo"));
    ASSERT_NO_FATAL_FAILURE(quillo.toMenu());
    ::kill(quillo.program().pid(), SIGTERM);
    const auto status = quillo.program().waitForExit(5s);
    ASSERT_TRUE(status.has_value()) << quillo.program().report();
    EXPECT_FALSE(status->exited);
    EXPECT_EQ(status->signal, SIGTERM);
}

}  // namespace

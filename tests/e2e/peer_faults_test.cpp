// Faults of the peer, end to end: real copies of the program on their own X displays, linked
// over loopback, and a peer that is killed, stopped, drops the connection at a bad moment, or
// dribbles its message; and the program ended by SIGTERM or SIGINT. The times measured are
// printed for the record.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "linked_pair.h"

using namespace e2e;
using Clock = std::chrono::steady_clock;

namespace {

// Each test brings one or two copies of the program to a known screen through the session helpers,
// breaks the link or sends a signal, then polls screenshots for the ending screen and checks the
// exit status. LinkedPeers runs two real copies, while ScriptedPeer runs one and plays the other
// end with a plain socket on this port. Set-up helpers use fatal assertions, so tests must check
// HasFatalFailure before touching the windows. Both fixtures hold a DrawingPortTurn for as long as
// their programs live.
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
    // The thread keeps references to the display and window, so both must outlive this object.
    Drawing(const Display& display, const Window& window, int x0, int y0, int x1, int y1)
        : hand_([&display, &window, x0, y0, x1, y1, this] {
              window.moveMouse(x0, y0);
              display.mouseDown();
              for (int i = 0; !stop_; ++i) {
                  // A triangle wave over 40 passes: i = 0..19 gives step 0..19, i = 20 gives 20, i
                  // = 39 gives 1, and i = 40 starts again at 0. With x0 = 100 and x1 = 300, step 1
                  // is x = 110 and step 20 is x = 300.
                  const int step = i % 40 < 20 ? i % 20 : 20 - i % 20;
                  window.moveMouse(x0 + (x1 - x0) * step / 20, y0 + (y1 - y0) * step / 20);
                  std::this_thread::sleep_for(10ms);
              }
              // Runs after the loop, so finish() returns with the button released and later input
              // does not start in mid-stroke.
              display.mouseUp();
          }) {}
    // Covers a test that returns early: destroying a std::thread that is still joinable would
    // terminate the whole test run.
    ~Drawing() { finish(); }
    // May be called twice, as when a test calls it and the destructor follows; joinable() is false
    // the second time. It waits for the pass in progress, including its 10 ms sleep.
    void finish() {
        stop_ = true;
        if (hand_.joinable()) hand_.join();
    }

private:
    // Declared before hand_ so that it is initialised before the thread starts reading it.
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
                             // Every value but SIGTERM is named "Interrupt", so a third signal
                             // needs its own name; test names in a suite must be unique.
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
    // Empty means the connection is closed without reading or sending anything.
    std::string sentBeforeClosing;
    // Makes failure messages show the case's name instead of the raw bytes of the struct.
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

// The host's side played by the test: it takes the joiner on the drawing port and answers each
// of its messages with a state, as a host does, until told to dribble; from then on it sends a
// state text a byte a second whatever comes. Everything the joiner sends is kept.
class ScriptedHost {
public:
    ScriptedHost() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        const int reuse = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        const sockaddr_in address = loopbackDrawingPort();
        listening_ =
            bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            listen(listener_, 1) == 0;
    }
    ~ScriptedHost() {
        stop_ = true;
        if (peer_.joinable()) peer_.join();
        if (linked_ >= 0) close(linked_);
        close(listener_);
    }
    bool listening() const { return listening_; }

    // Takes the joiner (waiting at most 20 s) and starts answering it.
    bool takeJoiner() {
        pollfd joining{listener_, POLLIN, 0};
        if (poll(&joining, 1, 20000) != 1) return false;
        linked_ = accept(listener_, nullptr, nullptr);
        if (linked_ < 0) return false;
        peer_ = std::thread([this] { play(); });
        return true;
    }
    // From now on a byte a second; the time the first of them went.
    Clock::time_point dribble() {
        dribbleFrom_ = Clock::now();
        dribbling_ = true;
        return dribbleFrom_;
    }
    std::string received() {
        std::lock_guard<std::mutex> guard(mutex_);
        return received_;
    }

private:
    void play() {
        static constexpr char state[] = "120 200 1 255 0 0 1.000000";
        int dribbled = 0;
        while (!stop_) {
            if (dribbling_) {
                const auto next = dribbleFrom_ + std::chrono::seconds(dribbled);
                if (Clock::now() >= next) {
                    send(linked_, state + dribbled % (sizeof state - 1), 1, MSG_NOSIGNAL);
                    ++dribbled;
                }
            }
            pollfd readable{linked_, POLLIN, 0};
            if (poll(&readable, 1, 10) <= 0) continue;
            char bytes[4096];
            const ssize_t n = recv(linked_, bytes, sizeof bytes, 0);
            if (n <= 0) return;
            {
                std::lock_guard<std::mutex> guard(mutex_);
                received_.append(bytes, std::size_t(n));
            }
            if (!dribbling_) send(linked_, state, sizeof state - 1, MSG_NOSIGNAL);
        }
    }

    int listener_ = -1;
    int linked_ = -1;
    bool listening_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> dribbling_{false};
    Clock::time_point dribbleFrom_{};
    std::thread peer_;
    std::mutex mutex_;
    std::string received_;
};

class DribblingHost : public ScriptedPeer {
protected:
    // Quillo joins the scripted host and is on the shared canvas, the two in lock-step.
    void linkAndDribble() {
        ASSERT_NO_FATAL_FAILURE(toMenu());
        host.emplace();
        ASSERT_TRUE(host->listening()) << "is port 46697 taken?";
        ASSERT_NO_FATAL_FAILURE(quillo->joins());
        ASSERT_TRUE(host->takeJoiner());
        ASSERT_NO_FATAL_FAILURE(quillo->toCanvas());
        dribbleStart = host->dribble();
    }

    // Made only in the test's own network, after SetUp.
    std::optional<ScriptedHost> host;
    Clock::time_point dribbleStart;
};

TEST_F(DribblingHost, IsShownGoneOnceTheSilenceBoundPassesFromTheFirstByte) {
    linkAndDribble();
    if (HasFatalFailure()) return;
    const double seconds = secondsUntilEnding(*quillo->window(), dribbleStart, 20s);
    std::printf("fault: host dribbling a byte a second, shown gone %.2f s after its first byte\n",
                seconds);
    EXPECT_GE(seconds, 9.9) << quillo->program().report();
    EXPECT_LT(seconds, 10.5);
    quillo->window()->sendKey("space");
    EXPECT_EQ(quillo->program().waitForExit(10s), exitedWith(0)) << quillo->program().report();
}

class DribblingHostEnding : public DribblingHost, public ::testing::WithParamInterface<int> {};

// Exit clicked (0), or SIGTERM or SIGINT, while the frame waits for the dribble's next byte:
// the program ends at once, as "Exit" ends it.
TEST_P(DribblingHostEnding, EndsTheProgramWithinHalfASecond) {
    linkAndDribble();
    if (HasFatalFailure()) return;
    // After the second byte was read as it stood: the frame waits for the third.
    std::this_thread::sleep_until(dribbleStart + 1400ms);
    const auto asked = Clock::now();
    if (GetParam() == 0) {
        ASSERT_TRUE(quillo->window()->moveMouse(750, 550));
        ASSERT_TRUE(quillo->display().click());
    } else {
        ::kill(quillo->program().pid(), GetParam());
    }
    const auto status = quillo->program().waitForExit(5s);
    const double seconds = std::chrono::duration<double>(Clock::now() - asked).count();
    std::printf("fault: %s during a host's dribble, the program ended after %.2f s\n",
                GetParam() == 0 ? "Exit" : strsignal(GetParam()), seconds);
    EXPECT_EQ(status, exitedWith(0)) << quillo->program().report();
    EXPECT_LT(seconds, 0.5);
    const std::string sent = host->received();
    const std::string notice = "Connection closed\n";
    EXPECT_EQ(sent.find(notice), sent.size() - notice.size()) << "the close notice, at the end";
    int saved = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(quillo->picturesFolder() / "Quillo"))
        saved += entry.path().extension() == ".png";
    EXPECT_EQ(saved, 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, DribblingHostEnding, ::testing::Values(0, SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 0         ? "Exit"
                                                : info.param == SIGTERM ? "Term"
                                                                        : "Interrupt");
                         });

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

// The exchange's two paces over real loopback TCP: lock-step byte for byte with a peer that
// adds no pace word, and free between two exchanges, through a stall and a flood.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "link/peer_exchange.h"
#include "support/loopback_sockets.h"

namespace {

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// What our side sends in frame n, and its text as any sender prints it.
OwnState ownState(int n) { return OwnState{1000 + n, n % 7, n % 3 == 0, 0x00FF00, 0.5f * n}; }
std::string textOf(const OwnState& s) {
    char text[stateTextCapacity];
    return std::string(text, std::size_t(formatStateText(text, s.pointerX, s.pointerY, s.leftDown,
                                                         s.brushColor, s.brushRadius, false)));
}

class Exchange : public testing::Test {
protected:
    void SetUp() override { SetUp(0); }
    void SetUp(int bufferBytes) {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);  // SIGPIPE too
        ASSERT_TRUE(testnet::connectedPair(SOCK_STREAM, ends, bufferBytes));
        for (SOCKET s : ends) {
            const int on = 1;
            setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, socklen_t(sizeof on));
        }
    }
    void TearDown() override {
        for (SOCKET s : ends)
            if (s != INVALID_SOCKET) closesocket(s);
        WSACleanup();
    }
    // Everything that arrives within timeoutMs, in one receive.
    static std::string receiveSome(SOCKET s, int timeoutMs = 5000) {
        if (!testnet::readableWithin(s, timeoutMs)) return {};
        char bytes[900];
        const auto n = recv(s, bytes, sizeof bytes, 0);
        return n > 0 ? std::string(bytes, std::size_t(n)) : std::string();
    }
    SOCKET ends[2] = {INVALID_SOCKET, INVALID_SOCKET};  // ours, the peer's
};

// A peer that follows the lock-step exactly: each frame sends its state text, then takes what
// one receive of 900 bytes gives. Its word, when the case gives it one, goes in one message.
TEST_F(Exchange, WithAPeerThatAddsNoAnswerOurSideKeepsLockStepByteForByte) {
    struct Case {
        const char* name;
        PeerRole ours;
        int peerWordIn;  // the peer's message (0-based) that carries a word; -1: none
        bool ourWordFirst;
    } const cases[] = {
        {"our host, a peer with no word", PeerRole::Host, -1, false},
        {"our joiner, a host with no word", PeerRole::Joiner, -1, true},
        {"our host, a word only in the joiner's second", PeerRole::Host, 1, false},
        {"our joiner, a word in the host's first, not its answer", PeerRole::Joiner, 0, true},
    };
    constexpr int frames = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::vector<int> got;
        std::thread ourSide([&] {
            PeerExchange exchange(ends[0], c.ours, PeerWaits{3000, 200});
            for (int n = 0; n < frames; ++n) {
                const FriendFrame frame = exchange.exchange(ownState(n));
                if (frame.event != PeerEvent::State || frame.count != 1) break;
                got.push_back(frame.states[0].pointerX);
            }
            EXPECT_EQ(exchange.mode(), PaceMode::LockStep);
            exchange.close();
        });
        // All our side is to send, and how far it may have got by each of the peer's frames.
        std::string all;
        std::vector<std::size_t> byFrame;
        for (int n = 0; n < frames; ++n) {
            all += textOf(ownState(n)) + (n == 0 && c.ourWordFirst ? " QuilloPaceA" : "");
            byFrame.push_back(all.size());
        }
        all += closeNoticeText;
        byFrame.push_back(all.size());
        std::string received;
        for (int n = 0; n < frames && !HasFatalFailure(); ++n) {
            char text[stateTextCapacity];
            const int length = formatStateText(text, n, 5, false, 0, 1.0f, n == c.peerWordIn);
            ASSERT_EQ(send(ends[1], text, std::size_t(length), 0), length);
            const std::string bytes = receiveSome(ends[1]);
            received += bytes;
            // Our message of this frame has come; the next at most, never more.
            EXPECT_GE(received.size(), byFrame[std::size_t(n)]) << "frame " << n;
            EXPECT_LE(received.size(), byFrame[std::size_t(n) + 1]) << "frame " << n;
            EXPECT_EQ(received, all.substr(0, received.size())) << "frame " << n;
            if (bytes.empty() || received != all.substr(0, received.size())) break;
        }
        while (received.size() < all.size()) {
            const std::string bytes = receiveSome(ends[1]);
            if (bytes.empty()) break;
            received += bytes;
        }
        shutdown(ends[1], testnet::shutBoth);  // ends our side too if the case went wrong
        ourSide.join();
        EXPECT_EQ(received, all);
        ASSERT_EQ(int(got.size()), frames);
        for (int n = 0; n < frames; ++n) ASSERT_EQ(got[std::size_t(n)], n);
    }
}

// One side of two exchanges: frames every 10 ms, each sending its number as pointerX, keeping
// the friend's numbers in order, until it has run `frames` frames (then closes) or the link
// ends. `stallAt`: the frame before which it stops for stallMs, reading nothing.
struct Side {
    Side(PeerRole role, int frames, int stallAt = -1, int stallMs = 0)
        : role(role), frames(frames), stallAt(stallAt), stallMs(stallMs) {}
    PeerRole role;
    int frames;
    int stallAt;
    int stallMs;
    std::vector<int> got;
    std::vector<long long> frameUs;  // how long each exchange took
    std::vector<int> countAfterStall;
    PaceMode modeAtFrame3 = PaceMode::LockStep;
    PeerEvent ending = PeerEvent::State;

    void run(SOCKET socket) {
        PeerExchange exchange(socket, role, PeerWaits{5000, 200});
        auto next = Clock::now();
        for (int n = 0; n < frames; ++n) {
            if (n == stallAt) {
                std::this_thread::sleep_for(std::chrono::milliseconds(stallMs));
                next = Clock::now();
            }
            const auto began = Clock::now();
            const FriendFrame frame = exchange.exchange(OwnState{n, 0, false, 0, 1.0f});
            frameUs.push_back(
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - began)
                    .count());
            for (int i = 0; i < frame.count; ++i) got.push_back(frame.states[i].pointerX);
            if (stallAt >= 0 && n >= stallAt && n < stallAt + 5)
                countAfterStall.push_back(frame.count);
            if (n == 3) modeAtFrame3 = exchange.mode();
            if (frame.event != PeerEvent::State) {
                ending = frame.event;
                return;
            }
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
        }
        exchange.close();
    }
};

bool inOrderFromZero(const std::vector<int>& numbers) {
    for (std::size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i] != int(i)) return false;
    return true;
}

// TCP may deliver the word apart from its message, at the start of the next bytes: it still
// counts, and the switch comes a frame later, every message taken once, in order.
TEST_F(Exchange, AWordDeliveredApartFromItsMessageStillTakesBothSidesFree) {
    struct Case {
        const char* name;
        PeerRole ours;
        int peerWordIn;  // the peer's message (0-based) whose word goes in a send of its own
        int ourWordIn;   // ours that then carries the word; -1: none of ours
    } const cases[] = {
        {"our joiner, the host's answer late", PeerRole::Joiner, 1, 0},
        {"our host, the joiner's first word late", PeerRole::Host, 0, 2},
    };
    constexpr int peerMessages = 20;
    constexpr int lockStepMessages = 6;  // the peer waits for one of ours after each of these
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::vector<int> got;
        PaceMode mode = PaceMode::LockStep;
        std::thread ourSide([&] {
            PeerExchange exchange(ends[0], c.ours, PeerWaits{3000, 200});
            for (int n = 0; n < 2 * peerMessages; ++n) {
                const FriendFrame frame = exchange.exchange(ownState(n));
                for (int i = 0; i < frame.count; ++i) got.push_back(frame.states[i].pointerX);
                if (frame.event != PeerEvent::State) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            mode = exchange.mode();
            exchange.close();
        });
        std::string received;
        for (int n = 0; n < peerMessages; ++n) {
            char text[stateTextCapacity];
            const int length = formatStateText(text, n, 5, false, 0, 1.0f, false);
            ASSERT_EQ(send(ends[1], text, std::size_t(length), 0), length);
            if (n == c.peerWordIn) {
                // Long enough for our side to take the message with nothing after it.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                ASSERT_EQ(send(ends[1], " QuilloPaceA", 12, 0), 12);
            }
            if (n < lockStepMessages) {
                received += receiveSome(ends[1]);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        while (received.find(closeNoticeText) == std::string::npos) {
            const std::string bytes = receiveSome(ends[1]);
            if (bytes.empty()) break;
            received += bytes;
        }
        ourSide.join();
        EXPECT_EQ(mode, PaceMode::Free);
        EXPECT_EQ(int(got.size()), peerMessages);
        EXPECT_TRUE(inOrderFromZero(got));
        // Our one word, where it belongs: after our first as the joiner, in answer as the host.
        const std::string worded = textOf(ownState(c.ourWordIn)) + " QuilloPaceA";
        EXPECT_NE(received.find(worded), std::string::npos) << received.substr(0, 200);
        EXPECT_EQ(received.find("QuilloPace"), received.find(worded) + worded.size() - 11);
        EXPECT_EQ(received.find("QuilloPace", received.find("QuilloPace") + 1), std::string::npos);
    }
}

TEST_F(Exchange, TwoCopiesGoFreeAndAStalledOneNeitherHoldsTheOtherNorLosesAMessage) {
    Side host{PeerRole::Host, 500};
    Side joiner{PeerRole::Joiner, 2000, 100, 3000};
    std::thread hostThread([&] { host.run(ends[0]); });
    std::thread joinerThread([&] { joiner.run(ends[1]); });
    hostThread.join();
    joinerThread.join();

    EXPECT_EQ(host.modeAtFrame3, PaceMode::Free);
    EXPECT_EQ(joiner.modeAtFrame3, PaceMode::Free);
    // The host ran all its frames while the joiner slept 3 s: none of them waited.
    EXPECT_EQ(host.ending, PeerEvent::State);
    ASSERT_EQ(int(host.frameUs.size()), 500);
    long long slowest = 0;
    for (std::size_t n = 3; n < host.frameUs.size(); ++n)
        slowest = std::max(slowest, host.frameUs[n]);
    EXPECT_LT(slowest, 50000) << "a free frame waited";
    // The joiner took all that had come at once: over a hundred in its first frame after.
    ASSERT_FALSE(joiner.countAfterStall.empty());
    EXPECT_GE(joiner.countAfterStall[0], 150);
    // Every message each way, in order, none twice, across the switch and the stall; the
    // joiner drew the host's all before its close notice.
    EXPECT_EQ(joiner.ending, PeerEvent::CloseNotice);
    EXPECT_EQ(int(joiner.got.size()), 500);
    EXPECT_TRUE(inOrderFromZero(joiner.got));
    EXPECT_TRUE(inOrderFromZero(host.got));
    EXPECT_GE(host.got.size(), 150u);
}

// A peer that says the word and then sends megabytes of well-formed messages at once: each
// frame stays short and takes a bounded number, and the link ends as lost within a few frames.
TEST_F(Exchange, AFloodAfterTheWordEndsTheLinkWithinAFewShortFrames) {
    std::atomic<bool> stop{false};
    std::string flood;
    while (flood.size() < 4u << 20) flood += "1 2 1 0 0 255 3.000000";
    std::thread peer([&] {
        char text[stateTextCapacity];
        const int length = formatStateText(text, 1, 2, true, 0, 1.0f, true);
        send(ends[1], text, std::size_t(length), 0);
        receiveSome(ends[1]);  // our first
        std::size_t at = 0;
        while (!stop && at < flood.size()) {
            const auto n = send(ends[1], flood.data() + at, flood.size() - at, 0);
            if (n <= 0) return;
            at += std::size_t(n);
        }
    });
    PeerExchange exchange(ends[0], PeerRole::Host, PeerWaits{5000, 200});
    const auto began = Clock::now();
    int frames = 0;
    int taken = 0;
    PeerEvent event = PeerEvent::State;
    for (; frames < 100 && event == PeerEvent::State; ++frames) {
        const auto frameBegan = Clock::now();
        const FriendFrame frame = exchange.exchange(OwnState{frames, 0, false, 0, 1.0f});
        EXPECT_LE(frame.count, PeerExchange::mostStatesPerFrame);
        taken += frame.count;
        EXPECT_LT(msSince(frameBegan), 100) << "frame " << frames;
        event = frame.event;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(event, PeerEvent::LinkLost);
    // Lost once more came than a copy's frames could send: a second's frames to spare, and
    // what the last frame took.
    EXPECT_LE(taken, 1 + msSince(began) / 10 + 100 + PeerExchange::mostStatesPerFrame);
    EXPECT_LE(frames, 10);
    EXPECT_LT(msSince(began), 1000);
    // Closed with the flood unread, the link is reset: the peer's send, blocked on a full
    // window, fails at once (a shutdown does not end it under Wine).
    stop = true;
    closesocket(ends[0]);
    ends[0] = INVALID_SOCKET;
    peer.join();
}

}  // namespace

namespace {

// Kernel buffers (and so windows) small enough that a friend that reads nothing fills them
// in a few frames, so that what follows waits in the outgoing queue.
constexpr int smallBuffers = 4096;

// A friend's side that runs `frames` frames as the screen does, its number as pointerX, and
// between two of them, once `resume` says so, stops for as long as it says: reading nothing,
// sending nothing. Keeps what it took, and how the link ended for it.
struct Friend {
    std::function<bool(int frame)> stopsBefore;  // true: wait here for `resume`
    std::function<bool()> resume;
    std::vector<int> got;
    PeerEvent ending = PeerEvent::State;

    void run(SOCKET socket, PeerRole role, int frames) {
        PeerExchange exchange(socket, role, PeerWaits{20000, 200});
        for (int n = 0; n < frames; ++n) {
            if (stopsBefore && stopsBefore(n))
                while (!resume()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const FriendFrame frame = exchange.exchange(OwnState{n, 0, false, 0, 1.0f});
            for (int i = 0; i < frame.count; ++i) got.push_back(frame.states[i].pointerX);
            if (frame.event != PeerEvent::State) {
                ending = frame.event;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
};

}  // namespace

// A friend that stops reading (and sending) while our frames go on: what the kernel cannot
// take waits in our queue, which grows only to its bound; then the link is lost, and no frame
// waited on the way.
TEST_F(Exchange, AFriendThatReadsNothingFillsTheQueueToItsBoundAndTheLinkIsLost) {
    TearDown();
    SetUp(smallBuffers);
    std::atomic<bool> over{false};
    Friend joiner;
    joiner.stopsBefore = [](int n) { return n == 3; };
    joiner.resume = [&] { return over.load(); };
    std::thread friendSide([&] { joiner.run(ends[1], PeerRole::Joiner, 4); });

    PeerExchange exchange(ends[0], PeerRole::Host, PeerWaits{60000, 200});
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(exchange.exchange(ownState(n)).event, PeerEvent::State);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(exchange.mode(), PaceMode::Free);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the friend has stopped
    // As fast as frames can go, so the bound is reached in a moment, not in a minute.
    const int length = int(textOf(ownState(1000)).size());
    int frames = 0;
    int mostQueued = 0;
    long long slowestUs = 0;
    PeerEvent event = PeerEvent::State;
    const int enough = 3 * PeerOutbox::capacity / length;
    while (event == PeerEvent::State && frames < enough) {
        const auto began = Clock::now();
        event = exchange.exchange(ownState(1000)).event;
        slowestUs = std::max<long long>(
            slowestUs,
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - began).count());
        mostQueued = std::max(mostQueued, exchange.queuedBytes());
        ++frames;
    }
    over = true;
    shutdown(ends[0], testnet::shutBoth);
    friendSide.join();

    EXPECT_EQ(event, PeerEvent::LinkLost);
    // The queue held all it could (less than one message short of its bound), never more;
    // the kernel's buffers took only a little besides.
    EXPECT_LE(mostQueued, PeerOutbox::capacity);
    EXPECT_GT(mostQueued, PeerOutbox::capacity - length);
    EXPECT_LT(frames, 2 * PeerOutbox::capacity / length);
    EXPECT_LT(slowestUs, 50000) << "a frame waited for the friend";
}

// A friend that stops reading a while and then goes on gets every message, in order, and
// when our side ends meanwhile the close notice comes after all of them: the friend has drawn
// them all when it shows the link closed. One that never reads again holds our close no
// longer than its bound, and then finds the link lost, not closed.
TEST_F(Exchange, InFreeTheCloseFollowsTheQueueAndIsHeldNoLongerThanItsBound) {
    struct Case {
        const char* name;
        int resumesAfterMs;  // after our close began; -1: only after it returned
        PeerEvent friendSees;
    } const cases[] = {
        {"the friend reads again during the close", 100, PeerEvent::CloseNotice},
        {"the friend reads nothing more in time", -1, PeerEvent::LinkLost},
    };
    // Frames go on while the friend has stopped until the kernel takes no more and the queue
    // holds some (Wine's sockets take more than Linux's before they refuse).
    constexpr int leastFrames = 200;
    constexpr int mostFrames = 3000;
    constexpr int queuedAtLeast = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp(smallBuffers);
        std::atomic<bool> closing{false};
        std::atomic<bool> closed{false};
        Clock::time_point closeBegan;
        Friend joiner;
        joiner.stopsBefore = [](int n) { return n == 20; };
        joiner.resume = [&] {
            if (c.resumesAfterMs < 0) return closed.load();
            return closing.load() && msSince(closeBegan) >= c.resumesAfterMs;
        };
        std::thread friendSide([&] { joiner.run(ends[1], PeerRole::Joiner, 100000); });

        PeerExchange exchange(ends[0], PeerRole::Host, PeerWaits{20000, 200});
        std::vector<int> got;
        int ourFrames = 0;
        for (; ourFrames < mostFrames; ++ourFrames) {
            const int n = ourFrames;
            if (n >= leastFrames && exchange.queuedBytes() > queuedAtLeast) break;
            // Long texts, so the kernel's buffers are soon full.
            const FriendFrame frame =
                exchange.exchange(OwnState{n, -2000000000, true, 0xFFFFFF, 1e38f});
            for (int i = 0; i < frame.count; ++i) got.push_back(frame.states[i].pointerX);
            ASSERT_EQ(frame.event, PeerEvent::State) << "frame " << n;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(exchange.mode(), PaceMode::Free);
        const int queued = exchange.queuedBytes();
        closeBegan = Clock::now();
        closing = true;
        exchange.close();
        const long long closeMs = msSince(closeBegan);
        closed = true;
        // As the program does next: the link is closed.
        closesocket(ends[0]);
        ends[0] = INVALID_SOCKET;
        friendSide.join();

        // The queue was in use when the close began: the notice had to wait behind it.
        std::printf("%d frames, %d bytes queued at the close\n", ourFrames, queued);
        EXPECT_GT(queued, queuedAtLeast);
        EXPECT_LT(closeMs, 500);
        EXPECT_EQ(joiner.ending, c.friendSees);
        EXPECT_TRUE(inOrderFromZero(joiner.got));
        if (c.friendSees == PeerEvent::CloseNotice) {
            EXPECT_EQ(int(joiner.got.size()), ourFrames);
        }
        EXPECT_TRUE(inOrderFromZero(got));
    }
}

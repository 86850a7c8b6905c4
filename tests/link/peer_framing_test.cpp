// Taking one whole message per frame from the bytes a real stream socket delivers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/peer_messages.h"
#include "support/loopback_sockets.h"

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds, cut and not rounded: 199.9 ms counts as 199. Lower limits such as 190 for a
// wait of 200 leave room for that.
long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// `ours` is what the screen receives on; the test plays the peer on `peer`.
class Framing : public testing::Test {
protected:
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        SOCKET ends[2];
#ifdef _WIN32
        ASSERT_TRUE(testnet::connectedPair(SOCK_STREAM, ends));  // Windows has no socketpair
#else
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
#endif
        ours = ends[0];
        peer = ends[1];
    }
    // The peer's end may already be closed by peerCloses. Closing it twice could hit another
    // socket that has since been given the same number.
    void TearDown() override {
        closesocket(ours);
        if (peer != INVALID_SOCKET) closesocket(peer);
        WSACleanup();
    }
    // Demands that one send takes all the bytes. A failed ASSERT leaves only this helper; the
    // calling test goes on, with the failure recorded.
    void peerSends(const std::string& bytes) {
        ASSERT_EQ(send(peer, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    }
    // Marks the end as closed so that TearDown leaves it alone.
    void peerCloses() {
        closesocket(peer);
        peer = INVALID_SOCKET;
    }
    // Each call passes the same inbox, so bytes left behind one message are the start of the next
    // call's. A test that wants a clean start must replace the inbox itself.
    PeerEvent receive() { return receivePeerMessage(ours, inbox, message, waits); }

    SOCKET ours = INVALID_SOCKET;
    SOCKET peer = INVALID_SOCKET;
    PeerInbox inbox;
    // Overwritten by the next state, so a test checks it before receiving again.
    StateMessage message;
    // Short enough for a quick test, long enough that a wait shows in the timings.
    PeerWaits waits{2000, 200};
};

TEST_F(Framing, TwoMessagesInOneReceiveAreUsedOnePerFrame) {
    // Nothing separates the two messages. The radius has six decimals, so "1.000000121" splits
    // into the radius 1.000000 and the next pointerX, 121.
    peerSends("120 200 1 255 0 0 1.000000121 201 0 0 255 0 2.500000");
    ASSERT_EQ(receive(), PeerEvent::State);
    EXPECT_EQ(message.pointerX, 120);
    EXPECT_EQ(message.leftDown, 1);
    EXPECT_EQ(message.radius, 1.0f);
    const auto start = Clock::now();
    ASSERT_EQ(receive(), PeerEvent::State);
    EXPECT_LT(msSince(start), 1000) << "the second message was buffered: no wait";
    EXPECT_EQ(message.pointerX, 121);
    EXPECT_EQ(message.pointerY, 201);
    EXPECT_EQ(message.color(), 0x00FF00u);
    EXPECT_EQ(message.radius, 2.5f);
    // Both messages are used up to the last byte, with nothing left to spoil a third.
    EXPECT_EQ(inbox.length, 0);
}

TEST_F(Framing, MessagesOfEveryShapeFollowingEachOtherAreSeparated) {
    // The order matters, as each radius runs straight into the next pointerX: "inf6" and "-nan11"
    // must split after the letters, which have no decimals to count. The first text holds the
    // extremes of int and the largest float, whose 39 digits before the point must not be taken
    // for an overlong number.
    const std::string texts[] = {
        "-2147483648 2147483647 0 0 255 0 340282346638528859811704183484516925440.000000",
        "1 2 1 3 4 5 inf",
        "6 7 0 8 9 10 -nan",
        "11 12 1 13 14 15 -0.500000",
        "0 0 0 0 0 0 nan",
    };
    std::string all;
    for (const std::string& text : texts) all += text;
    peerSends(all);
    ASSERT_EQ(receive(), PeerEvent::State);
    EXPECT_EQ(message.pointerX, INT_MIN);
    EXPECT_EQ(message.radius, 340282346638528859811704183484516925440.0f);
    ASSERT_EQ(receive(), PeerEvent::State);
    EXPECT_EQ(message.blue, 5);
    EXPECT_EQ(message.radius, INFINITY);
    ASSERT_EQ(receive(), PeerEvent::State);
    EXPECT_EQ(message.pointerX, 6);
    // NaN is unequal even to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(message.radius));
    ASSERT_EQ(receive(), PeerEvent::State);
    EXPECT_EQ(message.pointerX, 11);
    EXPECT_EQ(message.radius, -0.5f);
    // The last one ends with "nan": complete, so no partial wait either.
    const auto start = Clock::now();
    ASSERT_EQ(receive(), PeerEvent::State);
    EXPECT_LT(msSince(start), 150);  // less than the partial wait
    EXPECT_TRUE(std::isnan(message.radius));
}

TEST_F(Framing, AMessageSplitOverTwoReceivesIsUsedOnceWhole) {
    std::thread sender([this] {
        // Cut after two of the six decimals. "1.00" already reads as a number, yet the receive
        // must hold it; the rest comes after 60 ms, well within the partial wait of 200 ms.
        peerSends("120 200 1 255 0 0 1.00");
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        peerSends("0000");
    });
    ASSERT_EQ(receive(), PeerEvent::State);
    sender.join();
    EXPECT_EQ(message.pointerX, 120);
    EXPECT_EQ(message.red, 255);
    EXPECT_EQ(message.radius, 1.0f);
    EXPECT_EQ(inbox.length, 0);
    // Nothing more was sent: the next frame gets no second, broken half.
    waits.silenceMs = 300;
    EXPECT_EQ(receive(), PeerEvent::LinkLost);
}

TEST_F(Framing, ACloseNoticeAfterAStateMessageInOneReceiveIsRecognised) {
    peerSends("5 6 1 0 0 0 3.000000Connection closed\n");
    // The state ends at the sixth decimal, and the notice stays in the inbox for the next call.
    ASSERT_EQ(receive(), PeerEvent::State);
    EXPECT_EQ(message.radius, 3.0f);
    EXPECT_EQ(receive(), PeerEvent::CloseNotice);
}

TEST_F(Framing, ACloseNoticeSplitOverTwoReceivesIsRecognised) {
    std::thread sender([this] {
        // The start of a notice is held like the start of a state message. Read as it stood, it
        // would give a state of zeros.
        peerSends("Connection cl");
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        peerSends("osed\n");
    });
    EXPECT_EQ(receive(), PeerEvent::CloseNotice);
    sender.join();
}

// Texts that stay short are read as they stand once the short wait is over.
TEST_F(Framing, AShortTextIsReadAfterTheShortWait) {
    // Each text could still grow into a message or a notice, so it is held for the partial wait
    // and then parsed, with fields that never came as 0. The notice without its newline is not a
    // notice and gives zeros. "2.0" has one decimal of six, so it waits too, and the colours 300
    // and -1 do not make it unreadable.
    struct Case {
        const char* text;
        int x, y, leftDown;
        float radius;
    } const cases[] = {
        {"7 8", 7, 8, 0, 0.0f},
        {"Connection closed", 0, 0, 0, 0.0f},
        {"5 6 1 300 -1 0 2.0", 5, 6, 1, 2.0f},
    };
    for (const Case& c : cases) {
        peerSends(c.text);
        const auto start = Clock::now();
        ASSERT_EQ(receive(), PeerEvent::State) << c.text;
        const long long waited = msSince(start);
        EXPECT_GE(waited, 190) << c.text;
        // Well under the silence bound of 2000 ms, so it was the partial wait that ended.
        EXPECT_LT(waited, 1000) << c.text;
        EXPECT_EQ(message.pointerX, c.x) << c.text;
        EXPECT_EQ(message.pointerY, c.y) << c.text;
        EXPECT_EQ(message.leftDown, c.leftDown) << c.text;
        EXPECT_EQ(message.radius, c.radius) << c.text;
        EXPECT_EQ(inbox.length, 0);
    }
}

TEST_F(Framing, BytesThatCannotBeginAMessageAreReadAtOnce) {
    // Here some byte rules out a message, so waiting for more would be pointless and all that came
    // is parsed and dropped. In "1 2 3 4 5 6 7 8" the seventh number is followed by a space
    // instead of a point, which leaves 7 as the radius. "1.000000e2" has its six decimals, but no
    // message can begin with "e", so it is read whole as 100 and not split into 1 and a remainder.
    struct Case {
        const char* text;
        int x;
        float radius;
    } const cases[] = {
        {"abc", 0, 0.0f},
        {"1 2 3 4 5 6 7 8", 1, 7.0f},
        {"1,2", 1, 0.0f},
        {"1 2 3 4 5 6 1.5x", 1, 1.5f},
        {"1 2 3 4 5 6 infinity", 1, INFINITY},
        {"1 2 3 4 5 6 1.000000e2", 1, 100.0f},
        // A message whose digits run longer than any sender's.
        {"12345678901 2", INT_MAX, 0.0f},
    };
    for (const Case& c : cases) {
        peerSends(c.text);
        const auto start = Clock::now();
        ASSERT_EQ(receive(), PeerEvent::State) << c.text;
        EXPECT_LT(msSince(start), 150) << c.text;
        EXPECT_EQ(message.pointerX, c.x) << c.text;
        EXPECT_EQ(message.radius, c.radius) << c.text;
        EXPECT_EQ(inbox.length, 0) << c.text;
    }
}

TEST_F(Framing, AFloodStaysBoundedAndEveryFrameTakesOneReceive) {
    const std::string digits(2000, '7');
    peerSends(digits);
    // Bytes sent before the close can still be received, so the end of the link shows only after
    // all 2000.
    peerCloses();
    int states = 0;
    for (int frame = 0; frame < 10; ++frame) {
        const PeerEvent event = receive();
        EXPECT_LE(inbox.length, PeerInbox::capacity);
        if (event == PeerEvent::LinkLost) break;
        ASSERT_EQ(event, PeerEvent::State);
        EXPECT_EQ(message.pointerX, INT_MAX);
        ++states;
    }
    // 900 + 900 + 200 bytes, each read as it stands, then the closed link.
    EXPECT_EQ(states, 3);
}

TEST_F(Framing, GarbageOfEveryByteStaysBounded) {
    std::string garbage;
    // 131 is odd, so any 256 values of i in a row give every byte once, zero bytes included: 0,
    // 131, 6, 137 and so on.
    for (int i = 0; i < 5000; ++i) garbage += char(i * 131 % 256);
    peerSends(garbage);
    peerCloses();
    int frames = 0;
    while (receive() != PeerEvent::LinkLost) {
        ASSERT_LE(inbox.length, PeerInbox::capacity);
        // Even at one byte a frame, 5000 bytes would be used up by then; more frames would mean
        // that a receive makes no progress.
        ASSERT_LT(++frames, 5000);
    }
    EXPECT_GE(frames, 6);  // at least 5000 / 900 receives
}

TEST_F(Framing, APeerThatClosesIsALostLink) {
    peerCloses();
    EXPECT_EQ(receive(), PeerEvent::LinkLost);
    // Asking again after the end gives the same answer.
    EXPECT_EQ(receive(), PeerEvent::LinkLost);
}

TEST_F(Framing, APeerThatClosesAfterMessagesLeavesThemToBeUsedFirst) {
    peerSends("1 2 0 0 0 0 1.0000003 4 0 0 0 0 1.000000");
    peerCloses();
    ASSERT_EQ(receive(), PeerEvent::State);
    // The link is closed by now, but a whole message already received goes first.
    ASSERT_EQ(receive(), PeerEvent::State);
    EXPECT_EQ(message.pointerX, 3);
    EXPECT_EQ(receive(), PeerEvent::LinkLost);
}

TEST_F(Framing, APeerThatClosesInTheMiddleOfAMessageIsALostLink) {
    // With the link open this would be read as it stands after the partial wait, as "7 8" is. Once
    // the link has ended, the fragment is dropped and no state comes of it.
    peerSends("1 2 0 0");
    peerCloses();
    EXPECT_EQ(receive(), PeerEvent::LinkLost);
    EXPECT_EQ(inbox.length, 0);
}

TEST_F(Framing, SilenceIsALostLink) {
    waits.silenceMs = 300;
    const auto start = Clock::now();
    EXPECT_EQ(receive(), PeerEvent::LinkLost);
    const long long waited = msSince(start);
    EXPECT_GE(waited, 290);
    EXPECT_LT(waited, 1500);
}

TEST_F(Framing, TheSilenceLimitIsTenSecondsAndThePartialWaitAFifthOfOne) {
    const PeerWaits defaults;
    EXPECT_EQ(defaults.silenceMs, 10000);
    EXPECT_EQ(defaults.partialMs, 200);
}

// Sends `text` again and again in pieces of `piece` bytes, one piece every `every`, from the
// moment it is made until it is stopped or the socket fails.
class Dribble {
public:
    Dribble(SOCKET socket, std::string text, int piece, std::chrono::milliseconds every)
        : began_(Clock::now()), sender_([this, socket, text, piece, every] {
              // In the cases here the piece divides the text's length, so the position comes back
              // to 0 and the repeats join without a gap: 26 bytes one at a time run from 0 to 25
              // and start over.
              for (std::size_t at = 0; !stop_; at = (at + std::size_t(piece)) % text.size()) {
                  const std::size_t count = std::min(std::size_t(piece), text.size() - at);
                  if (send(socket, text.data() + at, count, 0) != ssize_t(count)) return;
                  std::this_thread::sleep_for(every);
              }
          }) {}
    // Waits for the sender, for up to one pause. The object must go before the socket is closed,
    // since the thread still sends on it.
    ~Dribble() {
        stop_ = true;
        sender_.join();
    }
    Clock::time_point began() const { return began_; }

private:
    // Set before the thread starts, so times measured from it include the first byte.
    const Clock::time_point began_;
    std::atomic<bool> stop_{false};
    // Declared last because members are built in this order: the thread reads the stop flag as
    // soon as it starts.
    std::thread sender_;
};

// However its bytes come, a peer that completes no message within the silence bound of its
// first byte is lost then, though every frame until then got a state read as it stood.
TEST_F(Framing, APeerThatCompletesNoMessageIsLostOnceTheSilenceBoundPasses) {
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        const char* text;
        int piece;
        milliseconds every;
    } const cases[] = {
        {"a message a byte at a time", "120 200 1 255 0 0 1.000000", 1, milliseconds(100)},
        {"a byte at a time, faster than the partial wait", "120 200 1 255 0 0 1.000000", 1,
         milliseconds(15)},
        {"bytes no sender prints, one at a time", ".", 1, milliseconds(100)},
        {"bytes no sender prints, at frame rate", "abc", 3, milliseconds(10)},
    };
    // At 100 ms apart each byte outlasts the partial wait of 40 ms and is read alone. At 15 ms
    // apart several come within one wait. If each byte restarted that wait, all 26 would be in
    // after about 390 ms, a message would be complete and the link kept.
    waits = PeerWaits{1000, 40};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing the case before left in the inbox may count towards this one.
        inbox = PeerInbox{};
        Dribble dribble(peer, c.text, c.piece, c.every);
        int states = 0;
        PeerEvent event;
        while ((event = receive()) == PeerEvent::State) {
            ++states;
            // Ends the loop should the link never be lost.
            ASSERT_LT(msSince(dribble.began()), 5000) << "never lost";
        }
        const long long lostAfter = msSince(dribble.began());
        EXPECT_EQ(event, PeerEvent::LinkLost);
        EXPECT_GE(lostAfter, waits.silenceMs);
        // The 250 ms leave room for the last wait and for scheduling.
        EXPECT_LT(lostAfter, waits.silenceMs + 250);
        EXPECT_GE(states, 5) << "the frames before went on with what had come";
        EXPECT_EQ(inbox.length, 0);
        // What the dribble sent after the end must not reach the next case.
        std::this_thread::sleep_for(c.every * 2);
        char rest[4096];
        while (testnet::readableWithin(ours, 0) && recv(ours, rest, sizeof rest, 0) > 0) {
        }
    }
}

// A sender's messages, whole, split over two receives, or run together with the next (whole or
// its first bytes), keep the link for many times the silence bound, each read exactly. Each way
// runs for longer than the bound on its own.
TEST_F(Framing, SplitAndRunTogetherMessagesKeepTheLinkPastTheSilenceBound) {
    waits = PeerWaits{300, 200};
    // 15 rounds with at least one gap of 30 ms last 450 ms, longer than the bound of 300. The two
    // split ways have two gaps and last 900 ms, so all four take at least 2700 ms, over the 1200
    // asked for at the end.
    constexpr int roundsEachWay = 15;
    auto text = [](int n) {
        // The number stands at both ends: 3 gives "3 7 1 0 0 255 3.500000". A wrong split shows in
        // pointerX or in the radius.
        return std::to_string(n) + " 7 1 0 0 255 " + std::to_string(n) + ".500000";
    };
    int sent = 0;
    const auto began = Clock::now();
    std::thread sender([&] {
        const auto gap = std::chrono::milliseconds(30);
        for (int round = 0; round < 4 * roundsEachWay; ++round) {
            const std::string one = text(sent);
            const std::string next = text(sent + 1);
            // Rounds 0 to 14 give 0, 15 to 29 give 1, and so on up to 3.
            switch (round / roundsEachWay) {
                case 0: peerSends(one), sent += 1; break;
                case 1:
                    // Message 15 is cut to "15 7 1 0 ", which must be held over the gap and not
                    // read as a state.
                    peerSends(one.substr(0, 9));
                    std::this_thread::sleep_for(gap);
                    peerSends(one.substr(9)), sent += 1;
                    break;
                case 2: peerSends(one + next), sent += 2; break;
                default:
                    // The first message is whole and must be given at once, while the first four
                    // bytes of the next, such as "61 7", stay in the inbox until the rest comes.
                    peerSends(one + next.substr(0, 4));
                    std::this_thread::sleep_for(gap);
                    peerSends(next.substr(4)), sent += 2;
            }
            std::this_thread::sleep_for(gap);
        }
        sendCloseNotice(peer);
    });
    int n = 0;
    PeerEvent event;
    while ((event = receive()) == PeerEvent::State) {
        EXPECT_EQ(message.pointerX, n);
        EXPECT_EQ(message.pointerY, 7);
        EXPECT_EQ(message.blue, 255);
        EXPECT_EQ(message.radius, float(n) + 0.5f);
        ++n;
    }
    // The sender writes the count, so it may be read here only after the join. It is 90 by then:
    // 15, 15, 30 and 30.
    sender.join();
    EXPECT_EQ(event, PeerEvent::CloseNotice);
    EXPECT_EQ(n, sent);
    EXPECT_GT(msSince(began), 4 * waits.silenceMs);
}

// The hook is asked as often as promised, for the whole of a wait.
TEST_F(Framing, GiveUpIsAskedAtLeastEveryTenthOfASecondWhileAWaitLasts) {
    std::vector<Clock::time_point> asked;
    waits = PeerWaits{800, 200, [&] {
                          asked.push_back(Clock::now());
                          // Never gives up, so the wait runs its full 800 ms.
                          return false;
                      }};
    const auto start = Clock::now();
    EXPECT_EQ(receive(), PeerEvent::LinkLost);
    const auto end = Clock::now();
    ASSERT_FALSE(asked.empty());
    // The stretch before the first asking and the one after the last count too; otherwise a single
    // asking would pass.
    auto longest = asked.front() - start;
    for (std::size_t i = 1; i < asked.size(); ++i)
        longest = std::max(longest, asked[i] - asked[i - 1]);
    longest = std::max(longest, end - asked.back());
    EXPECT_LE(longest, std::chrono::milliseconds(100)) << asked.size() << " askings";
}

TEST_F(Framing, GivingUpEndsTheWaitPromptlyAndKeepsWhatCame) {
    struct Case {
        const char* name;
        const char* sent;  // before the wait
        bool dribbling;    // a byte every 100 ms as well
    } const cases[] = {
        {"a silent peer", "", false},
        {"half a message held", "120 200 1 ", false},
        {"a dribbling peer", "", true},
    };
    // With a shorter one, the half message would be read as a state before the 300 ms are over.
    waits.partialMs = 1000;  // longer than the wait given up
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inbox = PeerInbox{};
        if (*c.sent != '\0') peerSends(c.sent);
        std::optional<Dribble> dribble;
        if (c.dribbling) dribble.emplace(peer, "9", 1, std::chrono::milliseconds(100));
        const auto start = Clock::now();
        waits.giveUp = [&] { return Clock::now() - start >= std::chrono::milliseconds(300); };
        EXPECT_EQ(receive(), PeerEvent::GivenUp);
        const long long waited = msSince(start);
        EXPECT_GE(waited, 300);
        // Up to 100 ms may pass between two askings, and 50 more are allowed for delays.
        EXPECT_LT(waited, 450);
        dribble.reset();
        // The hook refers to this round's start time and must not outlive it. Without it, the next
        // receive waits as usual.
        waits.giveUp = {};
        // Nines may still lie unread in the socket, where a new inbox does not clear them, so this
        // case comes last.
        if (c.dribbling) continue;
        // Taken up again where it stopped: the message begun is completed, not lost.
        EXPECT_EQ(inbox.length, int(std::strlen(c.sent)));
        // Either way the bytes add up to the same message: the 10 held, "120 200 1 ", are
        // completed by the remaining four fields.
        peerSends(std::string(c.sent).empty() ? "120 200 1 0 0 0 2.000000" : "0 0 0 2.000000");
        ASSERT_EQ(receive(), PeerEvent::State);
        EXPECT_EQ(message.pointerX, 120);
        EXPECT_EQ(message.leftDown, 1);
        EXPECT_EQ(message.radius, 2.0f);
    }
}

TEST_F(Framing, AMessageHeldIsTakenBeforeAWaitIsGivenUp) {
    peerSends("1 2 0 0 0 0 1.0000003 4 0 0 0 0 1.000000");
    ASSERT_EQ(receive(), PeerEvent::State);
    // True from the first asking, so only a message looked for before the hook is asked can still
    // come through.
    waits.giveUp = [] { return true; };
    ASSERT_EQ(receive(), PeerEvent::State);
    EXPECT_EQ(message.pointerX, 3);
    const auto start = Clock::now();
    EXPECT_EQ(receive(), PeerEvent::GivenUp);
    EXPECT_LT(msSince(start), 50);
}

TEST_F(Framing, AnInvalidSocketIsALostLink) {
    EXPECT_EQ(receivePeerMessage(INVALID_SOCKET, inbox, message, waits), PeerEvent::LinkLost);
}

// Both sides send, then receive, as the shared canvas does; the exchange keeps in step.
TEST_F(Framing, LockStepOverTheRealCalls) {
    std::thread other([this] {
        PeerInbox theirs;
        StateMessage got;
        for (int frame = 0; frame < 200; ++frame) {
            // Both sides send before they receive. If both received first, each would wait for the
            // other until the silence bound.
            sendStateMessage(peer, frame, -frame, frame % 2 == 0, 0x0000FF, float(frame));
            if (receivePeerMessage(peer, theirs, got, waits) != PeerEvent::State) return;
            // Leaving without a notice makes the mismatch show: our side then ends with a lost
            // link instead of the close notice it expects.
            if (got.pointerX != 1000 + frame) return;
        }
        sendCloseNotice(peer);
    });
    int frame = 0;
    for (;; ++frame) {
        // In the last round this goes out although the other side has finished its 200 frames. The
        // notice is what comes back, which leaves the count at 200.
        sendStateMessage(ours, 1000 + frame, 0, false, 0, 1.0f);
        const PeerEvent event = receive();
        if (event != PeerEvent::State) {
            EXPECT_EQ(event, PeerEvent::CloseNotice);
            break;
        }
        ASSERT_EQ(message.pointerX, frame);
        ASSERT_EQ(message.pointerY, -frame);
        ASSERT_EQ(message.radius, float(frame));
    }
    other.join();
    EXPECT_EQ(frame, 200);
}

}  // namespace

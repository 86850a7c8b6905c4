// The pace word after a radius: framed as the end of its message, whatever follows it at once,
// and nothing else framed differently for it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "link/pace_word.h"
#include "link/peer_messages.h"
#include "support/loopback_sockets.h"

namespace {

constexpr char message[] = "120 200 1 255 0 0 1.000000";
constexpr int messageLength = int(sizeof message - 1);

struct FrameCase {
    const char* name;
    std::string bytes;
    bool wordMayLead;
    PeerFrameKind kind;
    int length;        // of the first message (Whole, LateWord)
    char paceVersion;  // of a Whole state message or a late word
};

TEST(PaceWord, IsFramedAsTheEndOfTheMessageItFollowsAndNothingElseChanges) {
    const std::string m = message;
    const FrameCase cases[] = {
        {"the word ending the bytes", m + " QuilloPaceA", false, PeerFrameKind::Whole,
         messageLength + paceWordLength, 'A'},
        {"a later version", m + " QuilloPaceZ", false, PeerFrameKind::Whole,
         messageLength + paceWordLength, 'Z'},
        {"the next state message at once", m + " QuilloPaceA7 8 0 0 0 0 2.000000", false,
         PeerFrameKind::Whole, messageLength + paceWordLength, 'A'},
        {"a negative x next", m + " QuilloPaceA-7 8 0 0 0 0 2.000000", false, PeerFrameKind::Whole,
         messageLength + paceWordLength, 'A'},
        {"the close notice at once", m + " QuilloPaceAConnection closed\n", false,
         PeerFrameKind::Whole, messageLength + paceWordLength, 'A'},
        {"no word", m + "7 8 0 0 0 0 2.000000", false, PeerFrameKind::Whole, messageLength, 0},
        {"a word cut short: the rest may come", m + " QuilloPa", false, PeerFrameKind::Partial, 0,
         0},
        // Bytes that only look like a word are framed as they would be without words.
        {"a small version letter", m + " QuilloPacea", false, PeerFrameKind::Whole, messageLength,
         0},
        {"a word too long", m + " QuilloPaceAB", false, PeerFrameKind::Whole, messageLength, 0},
        {"a word and a digit-less tail", m + " QuilloPaceA.", false, PeerFrameKind::Whole,
         messageLength, 0},
        {"another word", m + " Hello", false, PeerFrameKind::Whole, messageLength, 0},
        {"the word with no space", m + "QuilloPaceA", false, PeerFrameKind::Unframed, 0, 0},
        {"the word before any message", " QuilloPaceA" + m, false, PeerFrameKind::Unframed, 0, 0},
        // Where the message before ended the bytes then held, its word may lead the next ones.
        {"a late word", " QuilloPaceA" + m, true, PeerFrameKind::LateWord, paceWordLength, 'A'},
        {"a late word cut short", " Quillo", true, PeerFrameKind::Partial, 0, 0},
        {"no late word", m, true, PeerFrameKind::Whole, messageLength, 0},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PeerFrame frame = framePeerBytes(c.bytes.data(), int(c.bytes.size()), c.wordMayLead);
        EXPECT_EQ(frame.kind, c.kind);
        if (c.kind == PeerFrameKind::Whole || c.kind == PeerFrameKind::LateWord) {
            EXPECT_EQ(frame.length, c.length);
        }
        if (c.kind == PeerFrameKind::Whole || c.kind == PeerFrameKind::LateWord) {
            EXPECT_EQ(frame.paceVersion, c.paceVersion);
        }
        EXPECT_FALSE(frame.closeNotice);
    }
}

TEST(PaceWord, IsSentOnlyWhenAskedRightAfterTheRadius) {
    char text[stateTextCapacity];
    const int plain = formatStateText(text, 120, 200, true, 0x0000FF, 1.0f, false);
    EXPECT_EQ(std::string(text, std::size_t(plain)), message);
    const int worded = formatStateText(text, 120, 200, true, 0x0000FF, 1.0f, true);
    EXPECT_EQ(std::string(text, std::size_t(worded)), std::string(message) + " QuilloPaceA");
    // The widest state text still has room for it.
    const int widest =
        formatStateText(text, -2147483647 - 1, -2147483647 - 1, true, 0xFFFFFF, -3.4e38f, true);
    EXPECT_LT(widest, stateTextCapacity);
    EXPECT_EQ(parseStateMessage(text, widest).radius, -3.4e38f);
}

// Through the real receive: the word never shows as a message of its own, however the bytes
// come, and what follows it is the next message.
class WordReceived : public testing::Test {
protected:
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        ASSERT_TRUE(testnet::connectedPair(SOCK_STREAM, ends));
    }
    void TearDown() override {
        closesocket(ends[0]);
        closesocket(ends[1]);
        WSACleanup();
    }
    void peerSends(const std::string& bytes) {
        ASSERT_EQ(send(ends[1], bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    }
    PeerEvent receive() { return receivePeerMessage(ends[0], inbox, got, waits); }
    SOCKET ends[2] = {INVALID_SOCKET, INVALID_SOCKET};
    PeerInbox inbox;
    StateMessage got;
    PeerWaits waits{2000, 200};
};

TEST_F(WordReceived, TheMessagesAroundItAreReadWholeAndInOrder) {
    struct Case {
        const char* name;
        std::string first, second;  // sent 50 ms apart
    } const cases[] = {
        {"in one send with the next message and the notice",
         std::string(message) + " QuilloPaceA7 8 0 0 0 0 2.000000Connection closed\n", ""},
        {"split at the radius", message, " QuilloPaceA7 8 0 0 0 0 2.000000Connection closed\n"},
        {"split inside the word", std::string(message) + " Quil",
         "loPaceA7 8 0 0 0 0 2.000000Connection closed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inbox = PeerInbox{};
        std::thread sender([&] {
            peerSends(c.first);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!c.second.empty()) peerSends(c.second);
        });
        ASSERT_EQ(receive(), PeerEvent::State);
        EXPECT_EQ(got.pointerX, 120);
        EXPECT_EQ(got.radius, 1.0f);
        ASSERT_EQ(receive(), PeerEvent::State);
        EXPECT_EQ(got.pointerX, 7);
        EXPECT_EQ(got.radius, 2.0f);
        EXPECT_EQ(got.paceVersion, 0);
        EXPECT_EQ(receive(), PeerEvent::CloseNotice);
        sender.join();
    }
}

}  // namespace

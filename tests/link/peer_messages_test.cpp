// The message texts: what a send puts on the wire, byte for byte, and how a received text reads.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "link/peer_messages.h"
#include "support/loopback_sockets.h"

namespace {

// A socket pair that keeps each send as one record, so a message written in two sends would
// show as two records.
class RecordPair : public testing::Test {
protected:
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);  // also keeps SIGPIPE from ending us
#ifdef _WIN32
        // No socketpair there: UDP on loopback keeps records as well.
        ASSERT_TRUE(testnet::connectedPair(SOCK_DGRAM, ends));
        unsigned long nonBlocking = 1;
        ASSERT_EQ(ioctlsocket(ends[1], FIONBIO, &nonBlocking), 0);
#else
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
#endif
    }
    void TearDown() override {
        closesocket(ends[0]);
        closesocket(ends[1]);
        WSACleanup();
    }
    // The next record the far end received, or "<none>" when nothing was sent.
    std::string nextRecord() {
        char bytes[2000];
#ifdef _WIN32
        const auto n = recv(ends[1], bytes, sizeof bytes, 0);  // non-blocking since SetUp
#else
        const auto n = recv(ends[1], bytes, sizeof bytes, MSG_DONTWAIT);
#endif
        if (n < 0) return "<none>";
        return std::string(bytes, std::size_t(n));
    }
    SOCKET ends[2] = {INVALID_SOCKET, INVALID_SOCKET};
};

struct SentCase {
    int x, y;
    bool leftDown;
    COLORREF color;
    float radius;
    const char* text;
};

TEST_F(RecordPair, StateMessageIsOneSendOfExactlyTheText) {
    const SentCase cases[] = {
        {120, 200, true, 0x0000FF, 1.0f, "120 200 1 255 0 0 1.000000"},
        {0, 599, false, 0xFFFFFF, 2.5f, "0 599 0 255 255 255 2.500000"},
        {3, 4, false, 0x000000, -0.5f, "3 4 0 0 0 0 -0.500000"},
        // Only bytes 0 to 2 of the colour travel; the top byte is dropped.
        {-7, 65536, true, 0xAB123456, 0.0f, "-7 65536 1 86 52 18 0.000000"},
        {INT_MIN, INT_MAX, false, 0x0000FF00, 1e30f,
         "-2147483648 2147483647 0 0 255 0 1000000015047466219876688855040.000000"},
    };
    for (const SentCase& c : cases) {
        sendStateMessage(ends[0], c.x, c.y, c.leftDown, c.color, c.radius);
        EXPECT_EQ(nextRecord(), c.text);
        EXPECT_EQ(nextRecord(), "<none>") << "more than one send for " << c.text;
    }
}

TEST_F(RecordPair, TheFirstExampleIs26Bytes) {
    sendStateMessage(ends[0], 120, 200, true, 0x0000FF, 1.0f);
    EXPECT_EQ(nextRecord().size(), 26u);
}

TEST_F(RecordPair, CloseNoticeIsItsEighteenBytes) {
    sendCloseNotice(ends[0]);
    const std::string record = nextRecord();
    EXPECT_EQ(record, std::string("Connection closed\n"));
    EXPECT_EQ(record.size(), 18u);
    EXPECT_EQ(nextRecord(), "<none>");
}

struct ParseCase {
    std::string text;
    int x, y, leftDown, red, green, blue;
    float radius;
};

TEST(ParseStateMessage, ReadsAsTheFormattedScanDoes) {
    const ParseCase cases[] = {
        {"120 200 1 255 0 0 1.000000", 120, 200, 1, 255, 0, 0, 1.0f},
        {"5 6 1 300 -1 0 2.0", 5, 6, 1, 300, -1, 0, 2.0f},
        {"Connection closed", 0, 0, 0, 0, 0, 0, 0.0f},
        {"7 8", 7, 8, 0, 0, 0, 0, 0.0f},
        {"", 0, 0, 0, 0, 0, 0, 0.0f},
        // White space runs, also none before a sign; a sign on any field.
        {" \t5\n\n6  +1 2-3 -4\r\f1e2 trailing", 5, 6, 1, 2, -3, -4, 100.0f},
        // Scanning stops at the first unreadable field.
        {"1 2 x 4 5 6 7.0", 1, 2, 0, 0, 0, 0, 0.0f},
        {"1 - 3", 1, 0, 0, 0, 0, 0, 0.0f},
        {"1 2 3 4 5 6 .", 1, 2, 3, 4, 5, 6, 0.0f},
        {"1 2 3 4 5 6 .5", 1, 2, 3, 4, 5, 6, 0.5f},
        // The digits of a following message run into the radius, as a scan of both reads it.
        {"1 2 3 4 5 6 1.000000120 200", 1, 2, 3, 4, 5, 6, 1.00000012f},
        // Out of range saturates.
        {"2147483647 2147483648 -2147483648 -2147483649 99999999999999999999 -0000000000000000012",
         INT_MAX, INT_MAX, INT_MIN, INT_MIN, INT_MAX, -12, 0.0f},
        {"1 2 3 4 5 6 1e999", 1, 2, 3, 4, 5, 6, INFINITY},
        {"1 2 3 4 5 6 -1e999", 1, 2, 3, 4, 5, 6, -INFINITY},
        {"1 2 3 4 5 6 1e-999", 1, 2, 3, 4, 5, 6, 0.0f},
        {"1 2 3 4 5 6 inf", 1, 2, 3, 4, 5, 6, INFINITY},
        {"1 2 3 4 5 6 -Infinity", 1, 2, 3, 4, 5, 6, -INFINITY},
    };
    for (const ParseCase& c : cases) {
        const StateMessage m = parseStateMessage(c.text.data(), int(c.text.size()));
        EXPECT_EQ(m.pointerX, c.x) << c.text;
        EXPECT_EQ(m.pointerY, c.y) << c.text;
        EXPECT_EQ(m.leftDown, c.leftDown) << c.text;
        EXPECT_EQ(m.red, c.red) << c.text;
        EXPECT_EQ(m.green, c.green) << c.text;
        EXPECT_EQ(m.blue, c.blue) << c.text;
        EXPECT_EQ(m.radius, c.radius) << c.text;
    }
}

TEST(ParseStateMessage, NanRadius) {
    for (const char* text : {"1 2 3 4 5 6 nan", "1 2 3 4 5 6 -nan", "1 2 3 4 5 6 nan(123)"}) {
        const StateMessage m = parseStateMessage(text, int(std::string(text).size()));
        EXPECT_EQ(m.blue, 6) << text;
        EXPECT_TRUE(std::isnan(m.radius)) << text;
    }
}

TEST(ParseStateMessage, ReadsOnlyTheGivenLength) {
    const char text[] = "12345 678 1 2 3 4 5.5";
    StateMessage m = parseStateMessage(text, 2);
    EXPECT_EQ(m.pointerX, 12);
    EXPECT_EQ(m.pointerY, 0);
    m = parseStateMessage(text, 20);  // stops inside the radius: "5."
    EXPECT_EQ(m.blue, 4);
    EXPECT_EQ(m.radius, 5.0f);
    m = parseStateMessage(nullptr, 10);
    EXPECT_EQ(m.pointerX, 0);
    m = parseStateMessage(text, -1);
    EXPECT_EQ(m.pointerX, 0);
    // A NUL ends nothing by itself but is no number either.
    const char withNul[] = {'4', '\0', '5', ' ', '6'};
    m = parseStateMessage(withNul, 5);
    EXPECT_EQ(m.pointerX, 4);
    EXPECT_EQ(m.pointerY, 0);
}

TEST(StateMessageColor, OnlyTheLowByteOfEachComponentCounts) {
    StateMessage m;
    m.red = 300;
    m.green = -1;
    m.blue = 0;
    EXPECT_EQ(m.color(), 0x00FF2Cu);
    m.red = INT_MIN;
    m.green = INT_MAX;
    m.blue = -2;
    EXPECT_EQ(m.color(), 0xFEFF00u);
    const std::string text = "5 6 1 300 -1 0 2.0";
    EXPECT_EQ(parseStateMessage(text.data(), int(text.size())).color(), 0x00FF2Cu);
}

// Against the standard scan itself, on texts where it is defined (no integer out of range).
TEST(ParseStateMessage, AgreesWithTheStandardScanOnWellDefinedTexts) {
    std::mt19937 random(20261220);
    const std::string alphabet = "0123456789 -+.\te";
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int length = int(random() % 40);
        int digitRun = 0;
        for (int i = 0; i < length; ++i) {
            char c = alphabet[random() % alphabet.size()];
            // Keep every digit run at 8 digits or fewer, so no integer overflows.
            digitRun = (c >= '0' && c <= '9') ? digitRun + 1 : 0;
            if (digitRun > 8) {
                c = ' ';
                digitRun = 0;
            }
            text += c;
        }
        int v[6] = {0, 0, 0, 0, 0, 0};
        float r = 0.0f;
        std::sscanf(text.c_str(), "%d %d %d %d %d %d %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                    &r);
        const StateMessage m = parseStateMessage(text.data(), int(text.size()));
        const int got[6] = {m.pointerX, m.pointerY, m.leftDown, m.red, m.green, m.blue};
        for (int i = 0; i < 6; ++i)
            ASSERT_EQ(got[i], v[i]) << "field " << i << " of '" << text << "'";
        ASSERT_EQ(m.radius, r) << "'" << text << "'";
    }
}

// Bytes from a hostile peer: no undefined behaviour (the sanitizers watch), bounded work, and
// the colour stays a colour.
TEST(ParseStateMessage, HostileBytes) {
    std::mt19937 random(7);
    char bytes[900];
    for (int round = 0; round < 2000; ++round) {
        for (char& b : bytes) b = char(random());
        const StateMessage m = parseStateMessage(bytes, int(sizeof bytes));
        EXPECT_EQ(m.color() & 0xFF000000u, 0u);
    }
    const std::string digits(900, '9');
    StateMessage m = parseStateMessage(digits.data(), int(digits.size()));
    EXPECT_EQ(m.pointerX, INT_MAX);
    EXPECT_EQ(m.pointerY, 0);
    const std::string longRadius = "1 2 3 4 5 6 " + std::string(880, '9');
    m = parseStateMessage(longRadius.data(), int(longRadius.size()));
    EXPECT_EQ(m.radius, INFINITY);
    const std::string tinyRadius = "1 2 3 4 5 6 0." + std::string(880, '0') + "1";
    m = parseStateMessage(tinyRadius.data(), int(tinyRadius.size()));
    EXPECT_EQ(m.radius, 0.0f);
}

}  // namespace

// How the shared canvas ends: "Exit" here, the peer's close notice, the peer gone without one,
// the ending screen's key, and a peer that sends values no real peer would.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "shared_canvas_peer.h"

namespace {

using canvastest::closeNotice;
using canvastest::SharedCanvasTest;
using canvastest::waitFor;

// Nothing more arrives within the time.
bool quietFor(SOCKET socket, int ms) { return !testnet::readableWithin(socket, ms); }

class SharedCanvasExitTest : public SharedCanvasTest,
                             public ::testing::WithParamInterface<POINT> {};

TEST_P(SharedCanvasExitTest, ExitSendsExactlyTheCloseNoticeAndReturnsAtOnce) {
    txtest::movePointer(GetParam().x, GetParam().y);
    txtest::setLeftButton(true);
    start();
    EXPECT_EQ(readMessage(), std::string(closeNotice));
    ASSERT_TRUE(waitReturned());
    EXPECT_TRUE(quietFor(peerSide, 200));
    EXPECT_EQ(txtest::redrawLockCount(), 0);
}

// Inside "Exit", its corner, and the column it shares with "+" and "-".
INSTANTIATE_TEST_SUITE_P(Points, SharedCanvasExitTest,
                         ::testing::Values(POINT{750, 550}, POINT{799, 599}, POINT{700, 501},
                                           POINT{700, 551}, POINT{700, 599}));

TEST_F(SharedCanvasTest, ExitAfterSomeFramesEndsInsteadOfTheNextState) {
    start();
    ASSERT_FALSE(readMessage().empty());
    ASSERT_FALSE(exchange(idle()).empty());
    txtest::movePointer(760, 580);
    txtest::setLeftButton(true);
    EXPECT_EQ(exchange(idle()), std::string(closeNotice));
    ASSERT_TRUE(waitReturned());
    EXPECT_TRUE(quietFor(peerSide, 200));
    EXPECT_EQ(txtest::redrawLockCount(), 0);
}

struct WaitingPeer {
    const char* name;
    bool dribbles;  // a byte a second, never a whole message; else silent
    bool tap;       // "Exit" tapped, let go at once; else held
    friend void PrintTo(const WaitingPeer& peer, std::ostream* out) { *out << peer.name; }
};

class SharedCanvasExitWhileWaitingTest : public SharedCanvasTest,
                                         public ::testing::WithParamInterface<WaitingPeer> {};

// A frame that waits for the peer's message still ends at "Exit", promptly and as "Exit" ends:
// the peer gets the close notice after the states it had, and the picture is saved.
TEST_P(SharedCanvasExitWhileWaitingTest, ExitEndsTheWaitAsExitEnds) {
    start();
    ASSERT_FALSE(readMessage().empty());
    std::atomic<bool> stop{false};
    const auto began = std::chrono::steady_clock::now();
    std::thread dribble([&] {
        for (int n = 1; GetParam().dribbles && !stop; ++n) {
            send(peerSide, "1", 1, 0);
            std::this_thread::sleep_until(began + n * std::chrono::seconds(1));
        }
    });
    // Pressed after the second byte was read as it stood: the frame now waits for the third.
    std::this_thread::sleep_until(began + std::chrono::milliseconds(1400));
    EXPECT_FALSE(returned.load());
    txtest::movePointer(750, 550);
    const auto pressed = std::chrono::steady_clock::now();
    txtest::setLeftButton(true);
    if (GetParam().tap) txtest::setLeftButton(false);
    const bool ended = waitReturned(2000);
    const auto took = std::chrono::steady_clock::now() - pressed;
    stop = true;
    dribble.join();
    txtest::setLeftButton(false);
    ASSERT_TRUE(ended);
    std::printf("%s: the screen returned %.3f s after the press\n", GetParam().name,
                std::chrono::duration<double>(took).count());
    EXPECT_LT(took, std::chrono::milliseconds(300));
    std::string sent;
    for (std::string more; !(more = readMessage(200)).empty();) sent += more;
    ASSERT_GE(sent.size(), sizeof closeNotice - 1);
    EXPECT_EQ(sent.substr(sent.size() - (sizeof closeNotice - 1)), closeNotice);
    EXPECT_EQ(sent.find(closeNotice), sent.size() - (sizeof closeNotice - 1)) << sent;
    int saved = 0;
    for (const auto& entry : std::filesystem::directory_iterator(pictures / "Quillo"))
        saved += entry.path().extension() == ".png";
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(txtest::redrawLockCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Peers, SharedCanvasExitWhileWaitingTest,
                         ::testing::Values(WaitingPeer{"SilentTapped", false, true},
                                           WaitingPeer{"DribblingHeld", true, false},
                                           WaitingPeer{"DribblingTapped", true, true}),
                         [](const ::testing::TestParamInfo<WaitingPeer>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SharedCanvasTest, PeersCloseNoticeShowsTheEndingScreenUntilAKey) {
    start();
    ASSERT_FALSE(readMessage().empty());
    reply(closeNotice);
    ASSERT_TRUE(waitFor(endingShown));

    // "Client disconnected", centred on the canvas where it always was: its rows are the
    // first run of inked rows; a smaller line follows below it after a gap.
    txSelectFont("Papyrus", 50, 0, 0, false, false, false);
    const SIZE heading = txGetTextExtent("Client disconnected");
    const int headingTop = 300 - heading.cy / 2;
    int minX = 800, maxX = -1, minY = 600, maxY = -1;
    int lineMinX = 800, lineMaxX = -1, lineMinY = 600, lineMaxY = -1;
    bool textColour = false;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const COLORREF p = txtest::presentedPixel(x, y);
            if (p == 0x000000) continue;
            textColour = textColour || p == canvastest::textColor;
            if (y < headingTop + heading.cy) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            } else {
                lineMinX = std::min(lineMinX, x), lineMaxX = std::max(lineMaxX, x);
                lineMinY = std::min(lineMinY, y), lineMaxY = std::max(lineMaxY, y);
            }
        }
    EXPECT_TRUE(textColour);
    EXPECT_GE(minY, headingTop);
    EXPECT_NEAR((minX + maxX + 1) / 2.0, 400.0, 3.0);
    EXPECT_NEAR((minY + maxY + 1) / 2.0, 300.0, 12.0);
    EXPECT_GT(maxX - minX, 200);  // the whole line, at height 50
    // The saved picture's line: below, smaller, centred.
    ASSERT_GE(lineMaxY, 0);
    EXPECT_GT(lineMinY, maxY);
    EXPECT_LT(lineMaxY - lineMinY, maxY - minY);
    EXPECT_NEAR((lineMinX + lineMaxX + 1) / 2.0, 400.0, 4.0);

    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(returned.load());
    EXPECT_TRUE(quietFor(peerSide, 1));  // nothing more is sent
    txtest::typeText("k");
    ASSERT_TRUE(waitReturned());
    EXPECT_EQ(txtest::redrawLockCount(), 0);
    EXPECT_TRUE(endingShown());  // the message stays
}

TEST_F(SharedCanvasTest, KeysTypedWhileDrawingDoNotDismissTheEndingScreen) {
    start();
    ASSERT_FALSE(readMessage().empty());
    txtest::typeText("abc\n");
    ASSERT_FALSE(exchange(idle()).empty());
    reply(closeNotice);
    ASSERT_TRUE(waitFor(endingShown));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(returned.load());
    txtest::typeText("z");
    EXPECT_TRUE(waitReturned());
}

enum class Vanish { Closed, Reset };

class SharedCanvasVanishTest : public SharedCanvasTest,
                               public ::testing::WithParamInterface<Vanish> {};

TEST_P(SharedCanvasVanishTest, APeerGoneWithoutNoticeShowsTheEndingScreen) {
    start();
    ASSERT_FALSE(readMessage().empty());
    ASSERT_FALSE(exchange(state(50, 50, 1, 255, 0, 0, "2.000000")).empty());
    if (GetParam() == Vanish::Reset) {
        const linger abrupt{1, 0};  // close with a reset instead of an orderly end
        setsockopt(peerSide, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
    }
    closesocket(peerSide);
    peerSide = INVALID_SOCKET;
    ASSERT_TRUE(waitFor(endingShown));
    EXPECT_FALSE(returned.load());
    txtest::typeText(" ");
    EXPECT_TRUE(waitReturned());
}

INSTANTIATE_TEST_SUITE_P(Ways, SharedCanvasVanishTest,
                         ::testing::Values(Vanish::Closed, Vanish::Reset));

TEST_F(SharedCanvasTest, APeerThatFallsSilentShowsTheEndingScreen) {
    start(PeerWaits{400, 200});  // the link's 10 s, shortened
    ASSERT_FALSE(readMessage().empty());
    ASSERT_FALSE(exchange(idle()).empty());
    const auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitFor(endingShown));
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(350));
    txtest::typeText("x");
    EXPECT_TRUE(waitReturned());
}

TEST_F(SharedCanvasTest, HostilePeerValuesAreDrawnSafelyAndNonFiniteRadiiStampNothing) {
    start();
    ASSERT_FALSE(readMessage().empty());
    // Not a size: nothing is stamped, so the friend pane stays black.
    for (const char* radius : {"nan", "inf", "-inf", "-nan"}) {
        SCOPED_TRACE(radius);
        ASSERT_FALSE(exchange(state(100, 100, 1, 0, 255, 0, radius)).empty());
        ASSERT_FALSE(exchange(state(100, 100, 0, 0, 255, 0, "1.000000")).empty());
        EXPECT_EQ(txtest::presentedPixel(500, 100), 0x000000u);
        EXPECT_EQ(txtest::presentedPixel(600, 300), 0x000000u);
    }
    // Coordinates at the ends of the integer range and radii huge or negative: the screen
    // goes on answering, frame after frame, in bounded time.
    const auto began = std::chrono::steady_clock::now();
    for (const std::string& text :
         {state(INT_MIN, INT_MIN, 1, 255, 255, 255, "1e30"),
          state(INT_MAX, INT_MAX, 1, 255, 255, 255, "1e30"),
          state(INT_MAX, INT_MIN, 1, 255, 255, 255,
                "340282346638528859811704183484516925440.000000"),
          state(INT_MIN, 0, 1, 255, 255, 255, "1e300"),
          state(INT_MAX, 100, 1, 255, 255, 255, "-5.000000"),
          state(INT_MIN, INT_MAX, 1, -1, 9999, INT_MIN, "-1e30"),
          std::string("99999999999999999999 -99999999999999999999 1 1 1 1 4.000000"),
          state(INT_MAX, INT_MAX, 0, 0, 0, 0, "1.000000")}) {
        SCOPED_TRACE(text);
        ASSERT_FALSE(exchange(text).empty());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
    // A huge radius on the canvas floods the friend's pane and no more.
    ASSERT_FALSE(exchange(state(100, 100, 1, 0, 0, 255, "1e30")).empty());
    ASSERT_FALSE(exchange(idle()).empty());
    EXPECT_EQ(txtest::presentedPixel(600, 200), 0xFF0000u);
    EXPECT_EQ(txtest::presentedPixel(401, 0), 0xFF0000u);
    EXPECT_NE(txtest::presentedPixel(200, 200), 0xFF0000u);
}

TEST_F(SharedCanvasTest, AnOwnBrushOutsideItsBoundsIsStampedAndSentAtTheBound) {
    appState.brushRadius = 3.0e38f;
    appState.brushColor = 0x00FF00;
    txtest::movePointer(100, 100);
    txtest::setLeftButton(true);
    start();
    EXPECT_EQ(readMessage(), "100 100 1 0 255 0 200.000000");
    txtest::setLeftButton(false);
    ASSERT_FALSE(exchange(idle()).empty());
    ASSERT_FALSE(exchange(idle()).empty());
    EXPECT_EQ(txtest::presentedPixel(200, 250), 0x00FF00u);  // within 200 of (100, 100)
    EXPECT_EQ(txtest::presentedPixel(100, 299), 0x00FF00u);
    EXPECT_EQ(txtest::presentedPixel(300, 300), 0x000000u);  // beyond it
    EXPECT_EQ(txtest::presentedPixel(600, 300), 0x000000u);  // covered over the friend's
}

}  // namespace

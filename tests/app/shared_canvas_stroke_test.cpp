// Strokes as lines: the own stroke drawn through the screen's real frames, its messages played
// back as a friend's, and the two panes compared pixel for pixel; joins that must not happen.
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "shared_canvas_peer.h"

namespace {

using canvastest::SharedCanvasTest;

struct Step {
    int x, y;
    bool down;
    int plusFrames = 0;  // frames with "+" held before this step (the brush changes)
};

// Own pane (x, y) shows at canvas (x, y); the friend's copy of it at W / 2 + x lands in friend
// pane column x - 1. Compared over what both sides show: own columns 1 .. 398, rows 0 .. 498.
int differences(HDC own, HDC friendPane) {
    int different = 0;
    for (int y = 0; y < 499; ++y)
        for (int x = 1; x < 399; ++x)
            different += own->pixels[std::size_t(y) * 401 + std::size_t(x)] !=
                         friendPane->pixels[std::size_t(y) * 401 + std::size_t(x - 1)];
    return different;
}

int inkOf(HDC pane) {
    int ink = 0;
    for (COLORREF p : pane->pixels) ink += p != 0;
    return ink;
}

class SharedCanvasStrokeTest : public SharedCanvasTest {
protected:
    // Plays the steps as this user's hand, one frame each, and returns the screen's messages.
    std::vector<std::string> drawOwn(const std::vector<Step>& steps) {
        std::vector<std::string> sent;
        start();
        sent.push_back(readMessage());
        for (const Step& step : steps) {
            txtest::movePointer(step.x, step.y);
            txtest::setLeftButton(step.down);
            sent.push_back(exchange(idle()));
        }
        txtest::setLeftButton(false);
        GetAsyncKeyState(VK_LBUTTON);
        endWithExit();
        return sent;
    }
    // A new link for the next screen, this user's hand off the panes.
    void relinkWithHandOff() {
        returned = false;
        SOCKET a = INVALID_SOCKET, b = INVALID_SOCKET;
        canvastest::connectLoopback(a, b);
        closesocket(screenSide);
        closesocket(peerSide);
        screenSide = a;
        peerSide = b;
        txtest::movePointer(600, 550);
    }
    // Plays the messages as the friend's, with this user's hand off the panes.
    void drawFriend(const std::vector<std::string>& messages) {
        relinkWithHandOff();
        start();
        ASSERT_FALSE(readMessage().empty());
        for (const std::string& text : messages) ASSERT_FALSE(exchange(text).empty());
        endWithExit();
    }
    // The same, to a screen that joined a copy of Quillo: after the pace word each way, the
    // messages come unpaced, in runs of one to seven in one send, then the close notice.
    void drawFriendFree(const std::vector<std::string>& messages) {
        relinkWithHandOff();
        screen = std::thread([this] {
            SharedCanvasScreen::run(screenSide, PeerRole::Joiner, PeerWaits{});
            returned = true;
        });
        const std::string word = " QuilloPaceA";
        const std::string first = readMessage();
        ASSERT_GT(first.size(), word.size());
        EXPECT_EQ(first.substr(first.size() - word.size()), word);
        ASSERT_FALSE(exchange(idle()).empty());
        reply(idle() + word);
        std::size_t at = 0;
        for (int run = 1; at < messages.size(); run = run % 7 + 1) {
            std::string bytes;
            for (int i = 0; i < run && at < messages.size(); ++i) bytes += messages[at++];
            reply(bytes);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        reply(canvastest::closeNotice);
        ASSERT_TRUE(canvastest::waitFor(endingShown));
        ASSERT_TRUE(canvastest::waitFor([&] {
            txtest::typeText("q");
            return returned.load();
        }));
        screen.join();
    }
};

TEST_F(SharedCanvasStrokeTest, TheFriendPaneThereIsTheOwnPaneHerePixelForPixel) {
    // Fast hops, slow ones, releases, the left edge, the separator and below the pane, a pointer
    // off the canvas, a brush grown on the way.
    std::vector<Step> steps;
    std::mt19937 random(46697);
    std::uniform_int_distribution<int> hop(-60, 60);
    int x = 5, y = 250;
    for (int i = 0; i < 120; ++i) {
        x = std::clamp(x + hop(random), -30, 430);
        y = std::clamp(y + hop(random), -20, 520);
        const bool down = i % 23 != 7 && i % 31 != 3;
        steps.push_back({x, y, down});
    }
    // Along the left edge with a fractional radius: corners left of x = 0.
    for (int i = 0; i < 20; ++i) steps.push_back({i % 4, 100 + 15 * i, true});
    // "+" held a few frames (no stroke while the pointer is on the button), then more drawing.
    for (int i = 0; i < 5; ++i) steps.push_back({670, 520, true});
    for (int i = 0; i < 15; ++i) steps.push_back({20 + 25 * i, 480 - 20 * i, true});

    const std::vector<std::string> sent = drawOwn(steps);
    ASSERT_GT(inkOf(SharedCanvasScreen::ownPane()), 5000);
    // The own frames' messages, the last (the "Exit" frame sends only the close notice) left out.
    std::vector<std::string> states(sent.begin(), sent.end());
    while (!states.empty() && states.back() == canvastest::closeNotice) states.pop_back();
    drawFriend(states);
    EXPECT_EQ(differences(SharedCanvasScreen::ownPane(), SharedCanvasScreen::friendPane()), 0);
}

// Between two copies of Quillo several of the friend's messages come in one frame: each is
// drawn as its own part of the stroke, the same pixels as one a frame.
TEST_F(SharedCanvasStrokeTest, MessagesThatComeSeveralAFrameDrawTheSameFriendPane) {
    std::vector<Step> steps;
    std::mt19937 random(1221);
    std::uniform_int_distribution<int> hop(-50, 50);
    int x = 200, y = 250;
    for (int i = 0; i < 80; ++i) {
        x = std::clamp(x + hop(random), -30, 430);
        y = std::clamp(y + hop(random), -20, 520);
        steps.push_back({x, y, i % 17 != 5});
    }
    const std::vector<std::string> sent = drawOwn(steps);
    ASSERT_GT(inkOf(SharedCanvasScreen::ownPane()), 3000);
    std::vector<std::string> states(sent.begin(), sent.end());
    while (!states.empty() && states.back() == canvastest::closeNotice) states.pop_back();
    drawFriendFree(states);
    EXPECT_EQ(differences(SharedCanvasScreen::ownPane(), SharedCanvasScreen::friendPane()), 0);
}

TEST_F(SharedCanvasStrokeTest, AFastStrokeIsOneLineAndAPeerOfDotsIsJoinedToo) {
    // 40 pixels a frame across 330: every column of the row is drawn, on both sides.
    std::vector<Step> steps;
    for (int x = 40; x <= 370; x += 40) steps.push_back({x, 200, true});
    steps.push_back({370, 200, true});
    drawOwn(steps);
    const HDC own = SharedCanvasScreen::ownPane();
    for (int x = 40; x < 370; ++x)
        ASSERT_NE(own->pixels[std::size_t(199) * 401 + std::size_t(x)], 0u) << x;
    // A peer that stamps single dots still sends consecutive states: joined here all the same.
    drawFriend({state(40, 300, 1, 255, 255, 255, "1.000000"),
                state(370, 300, 1, 255, 255, 255, "1.000000")});
    const HDC friendPane = SharedCanvasScreen::friendPane();
    for (int x = 40; x < 370; ++x)
        ASSERT_NE(friendPane->pixels[std::size_t(299) * 401 + std::size_t(x - 1)], 0u) << x;
}

TEST_F(SharedCanvasStrokeTest, AReleaseAndAPressBetweenTwoFramesStartAStrokeAfresh) {
    // The button let go and pressed again elsewhere before the next frame reads it: that frame
    // is sent and drawn with the button up, so neither side joins the two places.
    start();
    readMessage();
    txtest::movePointer(40, 200);
    txtest::setLeftButton(true);
    const std::string pressed = exchange(idle());
    txtest::setLeftButton(false);
    txtest::movePointer(300, 200);
    txtest::setLeftButton(true);
    const std::string gap = exchange(idle());
    const std::string again = exchange(idle());
    txtest::setLeftButton(false);
    GetAsyncKeyState(VK_LBUTTON);
    endWithExit();
    EXPECT_EQ(pressed.substr(0, 9), "40 200 1 ");
    EXPECT_EQ(gap.substr(0, 10), "300 200 0 ");
    EXPECT_EQ(again.substr(0, 10), "300 200 1 ");
    const HDC own = SharedCanvasScreen::ownPane();
    int ink = 0;
    for (int x = 0; x < 400; ++x) ink += own->pixels[std::size_t(199) * 401 + std::size_t(x)] != 0;
    EXPECT_GT(ink, 0);
    EXPECT_LE(ink, 6) << "two dots, where a join would draw some 260 pixels";
}

TEST_F(SharedCanvasStrokeTest, NoJoinAcrossAReleaseABrushChangeOrFromOffTheCanvas) {
    auto at = [](int x, int y, int down, const char* colour, const char* radius) {
        return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(down) + " " +
               colour + " " + radius;
    };
    drawFriend({
        at(20, 100, 1, "255 255 255", "1.000000"), at(20, 100, 0, "255 255 255", "1.000000"),
        at(300, 100, 1, "255 255 255", "1.000000"),  // across a release
        at(20, 200, 1, "255 255 255", "1.000000"),
        at(300, 200, 1, "255 0 0", "1.000000"),  // another colour
        at(20, 300, 1, "255 255 255", "1.000000"),
        at(300, 300, 1, "255 255 255", "1.500000"),  // another radius
        at(-50, 400, 1, "255 255 255", "1.000000"),
        at(300, 400, 1, "255 255 255", "1.000000"),  // from off the canvas
        at(20, 450, 1, "255 255 255", "1.000000"),
        at(300, 450, 1, "255 255 255", "1.000000"),  // joined, for contrast
    });
    const HDC friendPane = SharedCanvasScreen::friendPane();
    auto inkOnRow = [&](int y) {
        int ink = 0;
        for (int x = 0; x < 400; ++x)
            ink += friendPane->pixels[std::size_t(y) * 401 + std::size_t(x)] != 0;
        return ink;
    };
    // Two dots on a row (a few pixels), where a join would draw some 280.
    for (int y : {99, 199, 299, 399}) EXPECT_LE(inkOnRow(y), 12) << "row " << y;
    EXPECT_GT(inkOnRow(449), 270);
}

}  // namespace

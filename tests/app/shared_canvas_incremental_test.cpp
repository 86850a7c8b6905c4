// Frames drawn only where they can change, against frames drawn whole: long random sessions
// (own and friend strokes, hostile radii, palette picks, "+"/"-", pointers crossing every edge,
// windowed and full-screen) played twice, once each way, every presented frame compared; and
// what a frame that changes little costs in raster work.
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kit/raster/raster.h"
#include "shared_canvas_peer.h"

namespace {

using canvastest::SharedCanvasTest;

// The library's byte hash: built optimised, where a loop here would not be in this build.
std::size_t hashOf(const std::vector<COLORREF>& pixels) {
    return std::hash<std::string_view>{}(std::string_view(
        reinterpret_cast<const char*>(pixels.data()), pixels.size() * sizeof(COLORREF)));
}

// One frame of a session: what this user's hand does and what the peer sends.
struct ScriptStep {
    int x, y;
    bool down;
    std::string peer;
};

bool inExitZone(int x, int y) { return x >= 690 && y >= 490; }

struct SessionRecord {
    std::vector<std::size_t> frames;  // each presented frame, in order
    std::vector<std::string> sent;    // the screen's messages
    std::vector<COLORREF> ownPane;
    std::vector<COLORREF> friendPane;
    COLORREF brushColor = 0;
    float brushRadius = 0;
};

HDC makePointerImage() {
    const HDC image = txCreateCompatibleDC(11, 11);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x <= y; ++x) image->pixels[std::size_t(y) * 11 + std::size_t(x)] = 0x10E0F0;
    return image;
}

class IncrementalFramesTest : public SharedCanvasTest {
protected:
    // A session from a seed: random walks with jumps over and past every edge, presses on the
    // palette and the "+"/"-" buttons, and a peer whose values are sometimes hostile.
    static std::vector<ScriptStep> scriptOf(unsigned seed, int frames) {
        std::mt19937 random(seed);
        auto chance = [&](double p) {
            return std::uniform_real_distribution<double>(0, 1)(random) < p;
        };
        auto between = [&](int lo, int hi) {
            return std::uniform_int_distribution<int>(lo, hi)(random);
        };
        // 1.99e9 at an x of +-2e9: the kit holds such a dot's centre at 2^24, where it reaches
        // the canvas.
        const char* radii[] = {"1.000000",   "0.500000", "3.500000",  "12.000000",
                               "200.000000", "0.000000", "-4.000000", "1e30",
                               "nan",        "inf",      "1e38",      "1990000000.000000"};
        std::vector<ScriptStep> steps;
        int x = 100, y = 100, px = 100, py = 100;
        bool down = false, peerDown = false;
        int peerRadius = 0, red = 255, green = 255, blue = 255;
        for (int n = 0; n < frames; ++n) {
            // This user's hand.
            bool wasDown = down;
            if (chance(0.12)) down = !down;
            int nx = x + between(-25, 25), ny = y + between(-25, 25);
            if (chance(0.08)) nx = between(-40, 840), ny = between(-40, 640);
            if (chance(0.05)) nx = between(0, 420), ny = between(501, 599);    // the palette
            if (chance(0.03)) nx = between(645, 705), ny = between(495, 605);  // "+" and "-"
            if (inExitZone(nx, ny)) {
                if (wasDown || down) nx = between(0, 680), ny = between(0, 480);  // no Exit press
            }
            x = nx, y = ny;
            // The peer.
            if (chance(0.1)) peerDown = !peerDown;
            px += between(-30, 30), py += between(-30, 30);
            if (chance(0.05)) px = between(-60, 460), py = between(-60, 560);
            if (chance(0.01)) px = between(-2000000000, 2000000000);
            if (chance(0.06)) peerRadius = between(0, 11);
            if (chance(0.05))
                red = between(0, 255), green = between(0, 255), blue = between(0, 255);
            steps.push_back(
                {x, y, down, state(px, py, peerDown, red, green, blue, radii[peerRadius])});
        }
        return steps;
    }

    // Pacing waits return at once: the frames are compared, not timed.
    void SetUp() override {
        SharedCanvasTest::SetUp();
        txtest::useVirtualClock(true);
    }
    void TearDown() override {
        SharedCanvasScreen::composeEveryFrameInFull(false);
        SharedCanvasTest::TearDown();
        txtest::useVirtualClock(false);
        pointerCursorImage = nullptr;
    }

    // Work of one frame in raster units (rows and pixels stepped through): the answer to the
    // waiting frame lets it finish, and the screen's next message says it has.
    std::uint64_t frameWork(const std::string& peerText) {
        const std::uint64_t before = raster::workDone();
        EXPECT_FALSE(exchange(peerText).empty());
        return raster::workDone() - before;
    }

    // A fresh link and black panes, as for a new session.
    void relink() {
        returned = false;
        closesocket(screenSide);
        closesocket(peerSide);
        canvastest::connectLoopback(screenSide, peerSide);
        clearPanes();
    }

    SessionRecord play(const std::vector<ScriptStep>& steps, bool inFull, bool fullScreen) {
        SessionRecord record;
        SharedCanvasScreen::composeEveryFrameInFull(inFull);
        appState.brushColor = 0xFFFFFF;
        appState.brushRadius = 1.0f;
        appState.fullScreen = fullScreen ? 1 : 0;
        txtest::setLeftButton(false);
        txtest::movePointer(100, 100);
        GetAsyncKeyState(VK_LBUTTON);
        start();
        EXPECT_FALSE(readMessage().empty());
        for (const ScriptStep& step : steps) {
            if (!step.down) txtest::setLeftButton(false);
            txtest::movePointer(step.x, step.y);
            if (step.down) txtest::setLeftButton(true);
            // The screen's next message means the frame before is on show.
            record.sent.push_back(exchange(step.peer));
            if (record.sent.back().empty()) {
                ADD_FAILURE() << "the screen stopped answering";
                break;
            }
            record.frames.push_back(hashOf(txtest::presentedFrame()));
        }
        txtest::setLeftButton(false);
        endWithExit();
        record.ownPane = SharedCanvasScreen::ownPane()->pixels;
        record.friendPane = SharedCanvasScreen::friendPane()->pixels;
        record.brushColor = appState.brushColor;
        record.brushRadius = appState.brushRadius;
        return record;
    }
};

TEST_F(IncrementalFramesTest, EveryPresentedFrameEqualsTheFrameDrawnWhole) {
    struct Case {
        unsigned seed;
        bool fullScreen;
    };
    const HDC pointerImage = makePointerImage();
    bool first = true;
    for (const Case c : {Case{1, false}, Case{2, true}, Case{3, true}}) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        pointerCursorImage = c.fullScreen || c.seed % 2 == 1 ? pointerImage : nullptr;
        const std::vector<ScriptStep> steps = scriptOf(c.seed, 600);
        if (!first) relink();
        first = false;
        const SessionRecord whole = play(steps, true, c.fullScreen);
        relink();
        const SessionRecord incremental = play(steps, false, c.fullScreen);
        ASSERT_EQ(whole.frames.size(), steps.size());
        ASSERT_EQ(incremental.frames.size(), steps.size());
        int firstDifferent = -1;
        for (std::size_t n = 0; n < steps.size() && firstDifferent < 0; ++n)
            if (whole.frames[n] != incremental.frames[n]) firstDifferent = int(n);
        EXPECT_EQ(firstDifferent, -1) << "first presented frame that differs";
        EXPECT_TRUE(whole.ownPane == incremental.ownPane);
        EXPECT_TRUE(whole.friendPane == incremental.friendPane);
        EXPECT_EQ(whole.brushColor, incremental.brushColor);
        EXPECT_EQ(whole.brushRadius, incremental.brushRadius);
        EXPECT_EQ(whole.sent, incremental.sent);
        // The session drew with more than one colour and radius (picked and grown on the way):
        // the comparison was not of frames where little happened.
        std::set<std::string> brushes;
        for (const std::string& text : whole.sent)
            brushes.insert(text.substr(text.find(' ', text.find(' ') + 1)));
        EXPECT_GT(brushes.size(), 6u);
    }
    txDeleteDC(pointerImage);
}

TEST_F(IncrementalFramesTest, AStillFrameDrawsNothingAndADotCostsAFractionOfAWholeFrame) {
    txtest::movePointer(200, 200);
    start();
    ASSERT_FALSE(readMessage().empty());
    for (int n = 0; n < 3; ++n) ASSERT_FALSE(exchange(idle()).empty());
    const long handedOver = txtest::framesHandedOver();
    std::uint64_t still = 0;
    for (int n = 0; n < 5; ++n) still += frameWork(idle());
    EXPECT_EQ(still, 0u) << "raster work in five frames where nothing moved";
    EXPECT_EQ(txtest::framesHandedOver(), handedOver) << "a still frame handed the window pixels";

    const std::uint64_t dot = frameWork(state(100, 100, 1, 255, 0, 0, "1.000000"));
    const std::uint64_t afterDot = frameWork(state(100, 100, 0, 255, 0, 0, "1.000000"));
    SharedCanvasScreen::composeEveryFrameInFull(true);
    const std::uint64_t whole = frameWork(idle()) + frameWork(idle());
    EXPECT_GT(dot, 0u);
    EXPECT_LT((dot + afterDot) * 20, whole) << "dot " << dot << ", after " << afterDot;
    SharedCanvasScreen::composeEveryFrameInFull(false);
    endWithExit();
}

}  // namespace

// The frames of the shared canvas, played against a test peer: the layout, where the own and
// the friend's dots land and which pane keeps them, the pointer images, and the brush controls
// as the messages carry them.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

#include "named_rows.h"
#include "shared_canvas_peer.h"

namespace {

using canvastest::SharedCanvasTest;
using canvastest::textColor;

struct Sent {
    int x = 0, y = 0, leftDown = 0, red = 0, green = 0, blue = 0;
    float radius = 0.0f;
};

Sent parse(const std::string& text) {
    Sent s;
    EXPECT_EQ(std::sscanf(text.c_str(), "%d %d %d %d %d %d %f", &s.x, &s.y, &s.leftDown, &s.red,
                          &s.green, &s.blue, &s.radius),
              7)
        << text;
    return s;
}

// The box of presented pixels that are not black, within x0 .. x1 - 1 by y0 .. y1 - 1.
struct Ink {
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    bool any() const { return maxX >= minX; }
    double centreX() const { return (minX + maxX + 1) / 2.0; }
};
Ink presentedInk(int x0, int y0, int x1, int y1) {
    Ink ink;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (txtest::presentedPixel(x, y) != 0x000000) {
                ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y), ink.maxY = std::max(ink.maxY, y);
            }
    return ink;
}

TEST_F(SharedCanvasTest, FrameLayoutPanesSeparatorsHeadingsBarAndButtons) {
    start();
    EXPECT_EQ(readMessage(), "100 100 0 255 255 255 1.000000");
    ASSERT_FALSE(exchange(idle()).empty());
    // Frame 1 is on show, frame 2 waits for us with the lock raised through the receive.
    EXPECT_EQ(txtest::redrawLockCount(), 1);

    for (HDC pane : {SharedCanvasScreen::ownPane(), SharedCanvasScreen::friendPane()}) {
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->width, 401);
        EXPECT_EQ(pane->height, 501);
    }
    EXPECT_NE(SharedCanvasScreen::ownPane(), SharedCanvasScreen::friendPane());

    for (POINT p : {POINT{400, 0}, POINT{400, 250}, POINT{400, 499}, POINT{0, 500}, POINT{400, 500},
                    POINT{799, 500}})
        EXPECT_EQ(txtest::presentedPixel(p.x, p.y), textColor) << p.x << ", " << p.y;
    for (POINT p : {POINT{399, 250}, POINT{401, 250}, POINT{200, 499}, POINT{600, 499}})
        EXPECT_EQ(txtest::presentedPixel(p.x, p.y), 0x000000u) << p.x << ", " << p.y;

    // Headings from y = 10, centred on 200 and 600 (the ink of a glyph sits a pixel or two
    // inside its advance).
    const Ink you = presentedInk(0, 0, 400, 60);
    const Ink friendHeading = presentedInk(401, 0, 800, 60);
    ASSERT_TRUE(you.any());
    ASSERT_TRUE(friendHeading.any());
    EXPECT_GE(you.minY, 10);
    EXPECT_GE(friendHeading.minY, 10);
    EXPECT_NEAR(you.centreX(), 200.0, 3.0);
    EXPECT_NEAR(friendHeading.centreX(), 600.0, 3.0);
    EXPECT_GT(friendHeading.maxX - friendHeading.minX, 2 * (you.maxX - you.minX));
    bool headingColour = false;
    for (int y = you.minY; y <= you.maxY; ++y)
        for (int x = you.minX; x <= you.maxX; ++x)
            headingColour = headingColour || txtest::presentedPixel(x, y) == textColor;
    EXPECT_TRUE(headingColour);

    // The bar: swatches over x 0..399, black up to the buttons, the button faces.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(txtest::presentedPixel(50 * i + 1, 501), appState.palette[i]) << i;
        EXPECT_EQ(txtest::presentedPixel(50 * i + 48, 599), appState.palette[i]) << i;
    }
    for (POINT p : {POINT{400, 501}, POINT{500, 550}, POINT{649, 599}})
        EXPECT_EQ(txtest::presentedPixel(p.x, p.y), 0x000000u) << p.x << ", " << p.y;
    for (POINT p : {POINT{651, 502}, POINT{651, 598}, POINT{798, 502}, POINT{798, 599}})
        EXPECT_EQ(txtest::presentedPixel(p.x, p.y), 0xC7C7C7u) << p.x << ", " << p.y;
}

// A dot of radius 1 at (120, 200), txEllipse(119, 199, 121, 201) on its side: 2 x 2 pixels,
// stamped in frame 1 by this user's hand or by the friend's message, then shown from its pane.
struct DotSide {
    const char* name;
    // This user's hand in frame 1 and after it, and the brush.
    bool buttonInFrame1;
    POINT pointer[2];
    COLORREF brush;
    // What the peer answers in frames 1 to 3, and what the screen sends in frame 1 and in each
    // frame after it.
    const char* peer[3];
    const char* sent[2];
    COLORREF colour;
    int canvasLeft;  // the dot's left column on the canvas, W / 2 to the right on the friend's
    int mirrorLeft;  // the same place on the other side
    int paneLeft;    // its left column in its pane: canvas column W / 2 + 1 is friend pane column 0
    bool own;        // kept by the own pane, else by the friend pane
    PRINTS_AS_ITS_NAME(DotSide)
};

const DotSide dotSides[] = {
    {"Own",
     true,
     {{120, 200}, {300, 300}},
     0x0000FF,
     {"0 0 0 0 0 0 1.000000", "0 0 0 0 0 0 1.000000", "0 0 0 0 0 0 1.000000"},
     {"120 200 1 255 0 0 1.000000", "300 300 0 255 0 0 1.000000"},
     0x0000FF,
     119,
     519,
     119,
     true},
    {"Friend",
     false,
     {{100, 100}, {100, 100}},
     0xFFFFFF,
     {"120 200 1 0 255 0 1.000000", "300 300 0 0 255 0 1.000000", "300 300 0 0 255 0 1.000000"},
     {"100 100 0 255 255 255 1.000000", "100 100 0 255 255 255 1.000000"},
     0x00FF00,
     519,
     119,
     118,
     false},
};

class SharedCanvasDotTest : public SharedCanvasTest,
                            public ::testing::WithParamInterface<DotSide> {};

TEST_P(SharedCanvasDotTest, ADotIsSentAsStampedLandsOnItsSideAndStaysInItsPane) {
    const DotSide& side = GetParam();
    appState.brushColor = side.brush;
    txtest::movePointer(side.pointer[0].x, side.pointer[0].y);
    txtest::setLeftButton(side.buttonInFrame1);
    start();
    EXPECT_EQ(readMessage(), side.sent[0]);

    txtest::setLeftButton(false);
    txtest::movePointer(side.pointer[1].x, side.pointer[1].y);
    // Frame 1 shows the dot as stamped, frames 2 and 3 from its pane, button up.
    for (int frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        ASSERT_EQ(exchange(side.peer[frame - 1]), side.sent[1]);
        const int x = side.canvasLeft;
        for (POINT p : {POINT{x, 199}, POINT{x + 1, 199}, POINT{x, 200}, POINT{x + 1, 200}})
            EXPECT_EQ(txtest::presentedPixel(p.x, p.y), side.colour) << p.x << ", " << p.y;
        for (POINT p : {POINT{x - 1, 200}, POINT{x + 2, 200}, POINT{x + 1, 198}, POINT{x + 1, 201},
                        POINT{side.mirrorLeft, 200}, POINT{side.mirrorLeft + 1, 200}})
            EXPECT_EQ(txtest::presentedPixel(p.x, p.y), 0x000000u) << p.x << ", " << p.y;
    }

    txtest::movePointer(750, 550);
    txtest::setLeftButton(true);
    EXPECT_EQ(exchange(idle()), canvastest::closeNotice);
    ASSERT_TRUE(waitReturned());
    const HDC pane = side.own ? SharedCanvasScreen::ownPane() : SharedCanvasScreen::friendPane();
    const HDC otherPane =
        side.own ? SharedCanvasScreen::friendPane() : SharedCanvasScreen::ownPane();
    const int x = side.paneLeft;
    EXPECT_EQ(panePixel(pane, x, 199), side.colour);
    EXPECT_EQ(panePixel(pane, x + 1, 200), side.colour);
    EXPECT_EQ(panePixel(pane, x + 2, 200), 0x000000u);
    EXPECT_EQ(panePixel(pane, x - 1, 200), 0x000000u);
    EXPECT_EQ(panePixel(otherPane, 119, 200), 0x000000u);
}

INSTANTIATE_TEST_SUITE_P(Sides, SharedCanvasDotTest, ::testing::ValuesIn(dotSides), RowName());

class SharedCanvasButtonStateTest : public SharedCanvasTest,
                                    public ::testing::WithParamInterface<int> {};

TEST_P(SharedCanvasButtonStateTest, OnlyAReceivedButtonOfExactlyOneStamps) {
    const int leftDown = GetParam();
    start();
    ASSERT_FALSE(readMessage().empty());
    ASSERT_FALSE(exchange(state(120, 200, leftDown, 0, 255, 0, "3.000000")).empty());
    EXPECT_EQ(txtest::presentedPixel(520, 200) == 0x00FF00, leftDown == 1);
    EXPECT_EQ(txtest::presentedPixel(518, 198) == 0x00FF00, leftDown == 1);
}

INSTANTIATE_TEST_SUITE_P(Values, SharedCanvasButtonStateTest, ::testing::Values(1, 0, 2, -1));

TEST_F(SharedCanvasTest, PointerImagesMarkTheFriendAndInFullScreenTheUserOutsideTheLeftPane) {
    // An 11 x 11 magenta picture whose top-left pixel is black (left out when drawn).
    HDC picture = txCreateCompatibleDC(11, 11);
    for (COLORREF& p : picture->pixels) p = 0xFF00FF;
    picture->pixels[0] = 0x000000;
    pointerCursorImage = picture;
    appState.fullScreen = 1;
    txtest::movePointer(600, 300);

    start();
    ASSERT_FALSE(readMessage().empty());
    ASSERT_FALSE(exchange(state(50, 60, 0, 0, 0, 0, "1.000000")).empty());
    EXPECT_EQ(txtest::presentedPixel(451, 61), 0xFF00FFu);  // friend at (W/2 + 50, 60)
    EXPECT_EQ(txtest::presentedPixel(460, 70), 0xFF00FFu);
    EXPECT_EQ(txtest::presentedPixel(450, 60), 0x000000u);  // its black pixel left out
    EXPECT_EQ(txtest::presentedPixel(461, 71), 0x000000u);
    EXPECT_EQ(txtest::presentedPixel(605, 305), 0xFF00FFu);  // own, over the right pane

    // Own pointer over the left pane and over the bar: covered. The friend's image never
    // entered the friend pane.
    txtest::movePointer(100, 100);
    ASSERT_FALSE(exchange(state(300, 300, 0, 0, 0, 0, "1.000000")).empty());
    ASSERT_FALSE(exchange(state(300, 300, 0, 0, 0, 0, "1.000000")).empty());
    EXPECT_EQ(txtest::presentedPixel(105, 105), 0x000000u);
    EXPECT_EQ(txtest::presentedPixel(455, 65), 0x000000u);
    EXPECT_EQ(txtest::presentedPixel(705, 305), 0xFF00FFu);
    txtest::movePointer(450, 550);
    ASSERT_FALSE(exchange(idle()).empty());
    ASSERT_FALSE(exchange(idle()).empty());
    EXPECT_EQ(txtest::presentedPixel(455, 555), 0x000000u);

    // Windowed: no own image over the right pane.
    appState.fullScreen = 0;
    txtest::movePointer(600, 300);
    ASSERT_FALSE(exchange(idle()).empty());
    ASSERT_FALSE(exchange(idle()).empty());
    EXPECT_EQ(txtest::presentedPixel(605, 305), 0x000000u);
}

TEST_F(SharedCanvasTest, PlusHeldForFourFramesIsSentOneFrameLate) {
    txtest::movePointer(670, 520);
    txtest::setLeftButton(true);
    start();
    std::vector<float> sent{parse(readMessage()).radius};
    for (int frame = 2; frame <= 5; ++frame) sent.push_back(parse(exchange(idle())).radius);
    txtest::setLeftButton(false);  // before frame 5 tests the buttons
    sent.push_back(parse(exchange(idle())).radius);
    EXPECT_EQ(sent, (std::vector<float>{1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.0f}));
}

// A tap (press and release with nothing read between) that lands after a frame has ended and
// before the screen asks its buttons again belongs to the next frame: "+" under the pointer
// takes it there, once, and "Exit" is not fooled into eating it.
TEST_F(SharedCanvasTest, ATapAfterAFrameEndedCountsOnceForPlusInTheNextFrame) {
    txRaiseRedrawLock();  // a frame before the screen's, ended
    txReleaseRedrawLock();
    txtest::movePointer(675, 525);
    txtest::setLeftButton(true);
    txtest::setLeftButton(false);
    start();
    std::vector<float> sent{parse(readMessage()).radius};
    for (int frame = 2; frame <= 4; ++frame) sent.push_back(parse(exchange(idle())).radius);
    EXPECT_EQ(sent, (std::vector<float>{1.0f, 1.5f, 1.5f, 1.5f}));
    EXPECT_FALSE(returned.load());
}

TEST_F(SharedCanvasTest, PlusAndMinusOnTheirSharedRowLeaveTheRadius) {
    txtest::movePointer(670, 551);
    txtest::setLeftButton(true);
    start();
    EXPECT_EQ(parse(readMessage()).radius, 1.0f);
    EXPECT_EQ(parse(exchange(idle())).radius, 1.0f);
    EXPECT_EQ(parse(exchange(idle())).radius, 1.0f);
}

TEST_F(SharedCanvasTest, PalettePickUsesTheSnapshotAndIsSentNextFrame) {
    txtest::movePointer(75, 550);  // red swatch
    txtest::setLeftButton(true);
    start();
    const Sent first = parse(readMessage());
    EXPECT_EQ(first.leftDown, 1);  // a press in the bar still counts as a press
    EXPECT_EQ(first.red + first.green + first.blue, 3 * 255);
    // The live pointer leaves before the frame picks: the snapshot still names the swatch.
    txtest::movePointer(300, 300);
    const Sent second = parse(exchange(idle()));
    EXPECT_EQ(second.red, 255);
    EXPECT_EQ(second.green, 0);
    EXPECT_EQ(second.blue, 0);
    // Dragged up into the pane: no pick above the bar.
    const Sent third = parse(exchange(idle()));
    EXPECT_EQ(third.red, 255);
    EXPECT_EQ(third.green, 0);
}

}  // namespace

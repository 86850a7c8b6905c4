// What presentations hand the window: only what changed, and always exactly what a plain full
// copy of the canvas with the console over it would show, in the window's own pixels too.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kit/canvas/kit_operation.h"
#include "kit/console/win_console.h"
#include "kit/testing/tx_test.h"
#include "kit/tx.h"
#include "kit/window/window_surface.h"

namespace {

// Draws on the canvas straight through its pixels under the kit's lock, as an operation that
// does not say what it touched: the whole canvas must count as touched.
void paintStraight(int x, int y, COLORREF color) {
    KitOperation operation("paintStraight");
    canvasState().canvas->row(y)[x] = color;
}

// Presents once with the lock (raise from zero, release to zero) and says whether new pixels
// were handed to the window.
bool presentHandsOver() {
    const long before = txtest::framesHandedOver();
    txRaiseRedrawLock();
    txReleaseRedrawLock();
    return txtest::framesHandedOver() > before;
}

class Presentation : public testing::Test {
protected:
    void SetUp() override {
        txtest::useVirtualClock(true);
        consoleClear();
        txSetFillColor(0x000000);
        txClear();
        presentHandsOver();
    }
    void TearDown() override {
        consoleClear();
        txtest::useVirtualClock(false);
    }
};

TEST_F(Presentation, ARaiseWithNothingDrawnSinceTheLastPresentationHandsNothingOver) {
    txSetColor(0x0000FF);
    txLine(10, 10, 100, 10);
    txRaiseRedrawLock();
    const long handed = txtest::framesHandedOver();
    const long presented = txtest::presentationCount();
    // The frame shown before the raise is the one the release shows: nothing drawn between.
    txReleaseRedrawLock();
    txRaiseRedrawLock();
    EXPECT_EQ(txtest::framesHandedOver(), handed);
    EXPECT_EQ(txtest::presentationCount(), presented + 2);
    txReleaseRedrawLock();
    EXPECT_EQ(txtest::presentedPixel(50, 10), 0x0000FFu);
}

TEST_F(Presentation, EveryDrawingPathIsPresentedAndOnlyItsChangeIsHandedOver) {
    HDC picture = txCreateCompatibleDC(20, 20);
    HDC offScreen = txCreateCompatibleDC(20, 20);
    txBitBlt(picture, 0, 0, 20, 20, txDC(), 0, 0);
    {
        KitOperation paint("paintPicture");
        for (COLORREF& p : picture->pixels) p = 0x00FF00;
    }
    struct Case {
        const char* what;
        std::function<void()> draw;
        bool changesWhatIsShown;
    };
    const std::vector<Case> cases = {
        {"txClear",
         [] {
             txSetFillColor(0x202020);
             txClear();
         },
         true},
        {"txLine",
         [] {
             txSetColor(0x0000FF);
             txLine(5, 5, 300, 200);
         },
         true},
        {"txRectangle",
         [] {
             txSetColor(0x00FF00);
             txSetFillColor(0xFF0000);
             txRectangle(700, 500, 900, 700);
         },
         true},
        {"txEllipse",
         [] {
             txSetColor(0xFFFFFF);
             txSetFillColor(0xFFFFFF);
             txEllipse(-1e9, 590, 1e9, 1e9);
         },
         true},
        {"txTextOut",
         [] {
             txSetColor(0x96C864);
             txSelectFont("Arial", 22, 0, 0, false, false, false);
             txTextOut(380, 280, "You");
         },
         true},
        {"txBitBlt onto the canvas", [&] { txBitBlt(txDC(), 790, 0, 20, 20, picture, 0, 0); },
         true},
        {"txTransparentBlt onto the canvas",
         [&] { txTransparentBlt(txDC(), 0, 590, 20, 20, picture, 0, 0); }, true},
        {"a straight write under the kit's lock", [] { paintStraight(400, 450, 0x123456); }, true},
        {"console text", [] { consoleWrite("typed"); }, true},
        {"console cleared", [] { consoleClear(); }, true},
        {"colours and fonts only",
         [] {
             txSetColor(0x111111);
             txSetFillColor(0x222222);
             txSelectFont("Arial", 15, 0, 0, false, false, false);
         },
         false},
        {"reads only",
         [] {
             txGetPixel(5, 5);
             txGetTextExtent("Exit");
             txGetExtent();
         },
         false},
        {"a copy between off-screen images",
         [&] { txBitBlt(offScreen, 0, 0, 20, 20, picture, 0, 0); }, false},
        {"the same pixels drawn again",
         [] {
             txSetColor(0x0000FF);
             txLine(5, 5, 300, 200);
         },
         false},
    };
    for (const Case& c : cases) {
        // Drawn with the lock raised, so the window thread's 10 ms tick cannot present the
        // change before the release does.
        txRaiseRedrawLock();
        const long handedBefore = txtest::framesHandedOver();
        const long long pixelsBefore = txtest::pixelsHandedOver();
        c.draw();
        txReleaseRedrawLock();
        EXPECT_EQ(txtest::framesHandedOver() > handedBefore, c.changesWhatIsShown) << c.what;
        EXPECT_EQ(txtest::presentedFrame(), txtest::referenceFrame()) << c.what;
        // Only the pixels that changed: far fewer than a whole canvas for the small ones.
        if (c.changesWhatIsShown && std::string(c.what) != "txClear") {
            EXPECT_LT(txtest::pixelsHandedOver() - pixelsBefore, 800 * 600 / 4) << c.what;
        }
        EXPECT_FALSE(presentHandsOver()) << c.what << ": nothing new the second time";
    }
    EXPECT_EQ(txtest::windowPixels(), txtest::presentedFrame());
    txDeleteDC(offScreen);
    txDeleteDC(picture);
}

// A long random session of everything that draws, with presentations of every kind in between:
// each presented frame equals the reference, and the window's own pixels equal the frame.
TEST_F(Presentation, ARandomSessionPresentsExactlyWhatAFullCopyWould) {
    std::mt19937 random(20261221);
    auto coordinate = [&] {
        const int pick = int(random() % 20);
        if (pick == 0) return -1e12;
        if (pick == 1) return 1e12;
        return double(int(random() % 900) - 50);  // past every edge now and then
    };
    auto colour = [&] { return COLORREF(random() & 0xFFFFFF); };
    HDC pane = txCreateCompatibleDC(401, 501);
    int presentations = 0;
    for (int step = 0; step < 1500; ++step) {
        switch (random() % 12) {
            case 0:
                txSetColor(colour());
                txLine(coordinate(), coordinate(), coordinate(), coordinate());
                break;
            case 1:
                txSetColor(colour());
                txSetFillColor(colour());
                txRectangle(coordinate(), coordinate(), coordinate(), coordinate());
                break;
            case 2: {
                const double x = coordinate(), y = coordinate(), r = double(random() % 40);
                txSetColor(colour());
                txSetFillColor(random() % 3 ? colour() : CLR_INVALID);
                txEllipse(x - r, y - r, x + r, y + r);
                break;
            }
            case 3:
                txBitBlt(pane, 0, 0, 399, 500, txDC(), 0, 0);
                txBitBlt(txDC(), 401, 0, 400, 500, pane, 0, 0);
                break;
            case 4:
                txTransparentBlt(txDC(), coordinate(), coordinate(), 60, 60, pane, coordinate(),
                                 coordinate());
                break;
            case 5:
                txSetColor(colour());
                txTextOut(coordinate(), coordinate(), "Your  friend");
                break;
            case 6: consoleWrite(random() % 4 ? "abc " : "\n"); break;
            case 7:
                if (random() % 8 == 0) consoleClear();
                break;
            case 8:
                if (random() % 30 == 0) {
                    txSetFillColor(colour());
                    txClear();
                }
                break;
            case 9: paintStraight(int(random() % 800), int(random() % 600), colour()); break;
            case 10: {
                // A region of a few boxes, often on the same rows far apart, as a frame's damage.
                if (random() % 3 == 0) {
                    txUnclipCanvas();
                    break;
                }
                TxBox boxes[3];
                const int count = 1 + int(random() % 3);
                for (TxBox& b : boxes) {
                    const double x = double(random() % 800), y = double(random() % 600);
                    b = TxBox{x, y, x + double(random() % 80), y + double(random() % 80)};
                }
                txClipCanvas(boxes, count);
                break;
            }
            default: break;
        }
        if (random() % 4 != 0) continue;
        // Presentations of every kind: nested raises, releases to zero, pauses.
        switch (random() % 3) {
            case 0:
                txRaiseRedrawLock();
                txReleaseRedrawLock();
                break;
            case 1:
                txRaiseRedrawLock();
                txRaiseRedrawLock();
                txReleaseRedrawLock();
                txReleaseRedrawLock();
                break;
            default: txPauseWithRedraw(0); break;
        }
        ++presentations;
        ASSERT_EQ(txtest::presentedFrame(), txtest::referenceFrame()) << "step " << step;
        if (presentations % 10 == 0) {
            ASSERT_EQ(txtest::windowPixels(), txtest::presentedFrame()) << "step " << step;
        }
    }
    EXPECT_GT(presentations, 300);
    txUnclipCanvas();
    txDeleteDC(pane);
}

TEST(WindowPixelFormat, TheFastConversionsAgreeWithSdlsOwn) {
    std::mt19937 random(7);
    std::vector<COLORREF> frame(1000);
    for (COLORREF& p : frame) p = COLORREF(random() & 0xFFFFFF);
    frame[0] = 0x000000;
    frame[1] = 0xFFFFFF;
    frame[2] = 0x0000FF;  // red: the byte order shows at once
    for (const std::uint32_t format :
         {Uint32(SDL_PIXELFORMAT_XRGB8888), Uint32(SDL_PIXELFORMAT_XBGR8888),
          Uint32(SDL_PIXELFORMAT_ARGB8888), Uint32(SDL_PIXELFORMAT_RGB565)}) {
        const std::size_t bytes = frame.size() * std::size_t(SDL_BYTESPERPIXEL(format));
        std::vector<unsigned char> fast(bytes), reference(bytes);
        ASSERT_TRUE(kitPixelsToFormat(frame.data(), fast.data(), int(frame.size()), format));
        ASSERT_TRUE(
            kitPixelsToFormatBySdl(frame.data(), reference.data(), int(frame.size()), format));
        if (SDL_ISPIXELFORMAT_ALPHA(format)) {
            // The alpha byte is the window's to ignore; compare the colour bytes.
            for (std::size_t i = 0; i < frame.size(); ++i) {
                std::uint32_t a = 0, b = 0;
                std::memcpy(&a, fast.data() + 4 * i, 4);
                std::memcpy(&b, reference.data() + 4 * i, 4);
                ASSERT_EQ(a & 0xFFFFFFu, b & 0xFFFFFFu)
                    << SDL_GetPixelFormatName(format) << " " << i;
            }
        } else {
            EXPECT_EQ(fast, reference) << SDL_GetPixelFormatName(format);
        }
    }
}

}  // namespace

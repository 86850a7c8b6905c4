// The kit's colour, shape and image operations on the headless canvas (800 x 600): they draw
// with the current colours, and off-screen images are made, loaded and copied safely.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/raster/image.h"
#include "kit/tx.h"

namespace {

// Tests draw through the kit's calls and read the result back with txGetPixel, one pixel at a time
// or summed over a box by countOnCanvas. The canvas and the two current colours are shared state
// that outlives a test, so tests wipe the canvas and set their colours before they draw.
// Off-screen images are made or loaded by a test and given back with txDeleteDC. For loading,
// bmp24 builds the bytes, writeFile puts them at a tempPath name and txLoadImage reads them.
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kGreen = 0x00FF00;

// Leaves the fill colour black, so a test that wants a coloured fill must set it after this call,
// not before. The line colour is untouched.
void clearCanvas() {
    txSetFillColor(0x000000);
    txClear();
}

// Canvas pixels of `color` in the given box (inclusive corners).
int countOnCanvas(COLORREF color, int x0, int y0, int x1, int y1) {
    // Both corners count, so a box from 390 to 409 is 20 wide. Coordinates off the canvas read as
    // CLR_INVALID and so add nothing for an ordinary colour.
    int n = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            n += txGetPixel(x, y) == color ? 1 : 0;
        }
    }
    return n;
}

// Only builds the name and creates no file. The process id keeps test runs at the same time apart,
// but within one run two tests must pass different names.
std::string tempPath(const char* name) {
    return (std::filesystem::temp_directory_path() /
            (std::string("quillo_") + std::to_string(getpid()) + "_" + name))
        .string();
}

// Replaces what the file held before. The stream closes on return, so the bytes are written out
// before a caller loads the file.
void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Low byte first, as BMP fields are stored: 78 becomes 4E 00 00 00.
void put32(std::vector<unsigned char>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
}
void put16(std::vector<unsigned char>& b, std::uint16_t v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}

// A 24-bit BMP, rows stored bottom-up and padded to 4 bytes, as Windows writes them.
// `pixels` is top row first, each pixel as COLORREF.
std::vector<unsigned char> bmp24(int w, int h, const std::vector<COLORREF>& pixels) {
    // Rounds the row's bytes up to a multiple of 4: 3 pixels take 9 bytes and get 12, while 4
    // pixels take 12 and stay at 12.
    const int stride = (w * 3 + 3) / 4 * 4;
    std::vector<unsigned char> b = {'B', 'M'};
    // Whole file size: the pixels start at byte 54, after a 14-byte file header and a 40-byte info
    // header. A 3 x 2 image gives 54 + 12 * 2 = 78.
    put32(b, std::uint32_t(54 + stride * h));
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, std::uint32_t(w));
    // A positive height tells a reader that the bottom row comes first, so it must agree with the
    // order of the loop below.
    put32(b, std::uint32_t(h));
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);
    put32(b, std::uint32_t(stride * h));
    put32(b, 2835);
    put32(b, 2835);
    put32(b, 0);
    put32(b, 0);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            // `pixels` must hold at least w * h entries, as nothing here checks its size.
            const COLORREF c = pixels[std::size_t(y * w + x)];
            // A BMP pixel is stored blue, green, red, the reverse of COLORREF's byte order from
            // the low end.
            b.push_back(GetBValue(c));
            b.push_back(GetGValue(c));
            b.push_back(GetRValue(c));
        }
        for (int pad = w * 3; pad < stride; ++pad) {
            b.push_back(0);
        }
    }
    return b;
}

}  // namespace

// CLR_INVALID must be kept like any other value, because it means "no fill" when drawing. Each
// colour gets a turn at holding it, which also shows that setting one leaves the other alone.
TEST(TxShapes, ColoursAreKeptAsGiven) {
    txSetColor(0x00123456);
    txSetFillColor(CLR_INVALID);
    EXPECT_EQ(txGetColor(), 0x00123456u);
    EXPECT_EQ(txGetFillColor(), CLR_INVALID);
    txSetColor(CLR_INVALID);
    txSetFillColor(0x00654321);
    EXPECT_EQ(txGetColor(), CLR_INVALID);
    EXPECT_EQ(txGetFillColor(), 0x00654321u);
}

TEST(TxShapes, ClearFillsTheCanvasWithTheFillColourAndNoFillLeavesIt) {
    txSetFillColor(kGreen);
    txClear();
    EXPECT_EQ(txGetPixel(0, 0), kGreen);
    EXPECT_EQ(txGetPixel(799, 599), kGreen);
    EXPECT_EQ(countOnCanvas(kGreen, 390, 290, 409, 309), 400);
    // With no fill colour the clear draws nothing, so the green from the first clear must remain.
    txSetFillColor(CLR_INVALID);
    txClear();
    EXPECT_EQ(txGetPixel(400, 300), kGreen);
}

TEST(TxShapes, TheBrushDotAt120200OfRadiusOneIsTwoByTwoPixels) {
    clearCanvas();
    txSetColor(kRed);
    txSetFillColor(kRed);
    // The corners as the shared canvas computes them: pointer -+ a float radius of 1.
    const float r = 1.0f;
    // The corners are (119, 199) and (121, 201). The right and bottom edges are left out, so
    // columns 119 and 120 and rows 199 and 200 are inked. The box counted next is larger, to catch
    // stray pixels.
    txEllipse(120 - r, 200 - r, 120 + r, 200 + r);
    EXPECT_EQ(countOnCanvas(kRed, 115, 195, 125, 205), 4);
    for (int y = 199; y <= 200; ++y) {
        for (int x = 119; x <= 120; ++x) {
            EXPECT_EQ(txGetPixel(x, y), kRed) << x << "," << y;
        }
    }
    // The peer's copy, one pane over.
    txEllipse(519, 199, 521, 201);
    EXPECT_EQ(countOnCanvas(kRed, 515, 195, 525, 205), 4);
    EXPECT_EQ(txGetPixel(519, 199), kRed);
    EXPECT_EQ(txGetPixel(521, 201), 0x000000u);
}

TEST(TxShapes, BrushRadiiOfHalfZeroAndBelowZero) {
    // The brush has no bounds, so the dot's corners may come in swapped or coincide. Each is
    // cut toward zero first: radius -0.25 gives corners 120.25 and 119.75, a 1 x 1 box.
    struct Case {
        float r;
        // The radii 2 and -2 give a 4 x 4 box of 16 pixels, of which 12 are drawn. Radius -1 swaps
        // the corners 119 and 121 and gives the same 4 pixels as radius 1.
        int pixels;
    };
    for (const Case c : {Case{0.5f, 1}, Case{0.0f, 0}, Case{-0.25f, 1}, Case{-1.0f, 4},
                         Case{-2.0f, 12}, Case{2.0f, 12}}) {
        clearCanvas();
        txSetColor(kRed);
        txSetFillColor(kRed);
        txEllipse(120 - c.r, 200 - c.r, 120 + c.r, 200 + c.r);
        EXPECT_EQ(countOnCanvas(kRed, 110, 190, 130, 210), c.pixels) << "radius " << c.r;
    }
    // Radius 0.5: corners (119.5, 199.5) and (120.5, 200.5), cut to a 1 x 1 box at (119, 199).
    clearCanvas();
    // clearCanvas has made the fill black, so the red expected here comes from the line colour
    // left by the loop: in a 1 x 1 dot the outline is all there is.
    txEllipse(119.5, 199.5, 120.5, 200.5);
    EXPECT_EQ(txGetPixel(119, 199), kRed);
}

TEST(TxShapes, ARingOfTheBrushSizeHasNoFill) {
    clearCanvas();
    txSetColor(kGreen);
    txSetFillColor(CLR_INVALID);
    txEllipse(300 - 10.0f, 300 - 10.0f, 300 + 10.0f, 300 + 10.0f);
    EXPECT_EQ(txGetPixel(300, 300), 0x000000u);
    EXPECT_EQ(txGetPixel(290, 300), kGreen);
    // The box runs from 290 to 310 with its right edge left out, so 309 is the ring's last column.
    EXPECT_EQ(txGetPixel(309, 300), kGreen);
    EXPECT_EQ(txGetPixel(310, 300), 0x000000u);
    EXPECT_EQ(txGetPixel(300, 290), kGreen);
}

TEST(TxShapes, SwatchesAndSeparatorsLeaveOutTheirLastEdge) {
    clearCanvas();
    // A palette swatch: x 50 .. 99, y 501 .. 599.
    txSetColor(kRed);
    txSetFillColor(kRed);
    txRectangle(50, 501, 100, 600);
    // 50 columns by 99 rows. The search box starts outside the swatch on the left, right and top,
    // so a swatch drawn too large would fail too.
    EXPECT_EQ(countOnCanvas(kRed, 40, 490, 110, 599), 50 * 99);
    EXPECT_EQ(txGetPixel(100, 550), 0x000000u);
    EXPECT_EQ(txGetPixel(99, 599), kRed);
    // The separators: column 400 from row 0 to 499, row 500 from column 0 to 799.
    txSetColor(kGreen);
    txLine(400, 0, 400, 500);
    txLine(0, 500, 800, 500);
    EXPECT_EQ(countOnCanvas(kGreen, 400, 0, 400, 499), 500);
    EXPECT_EQ(countOnCanvas(kGreen, 0, 500, 799, 500), 800);
    // The lines share no pixel, since the column stops at row 499 and the other line lies on row
    // 500. The total of 1300 therefore also shows that nothing else turned green.
    EXPECT_EQ(countOnCanvas(kGreen, 0, 0, 799, 599), 500 + 800);
}

TEST(TxShapes, AStrokeBandsShapeHoldsEveryPixelItDrawsAlsoFromHeldValues) {
    const double nan = std::nan("");
    constexpr double hold = 16777216.0;  // 2^24
    struct Case {
        double x0, y0, x1, y1, radius;
        bool draws;
    };
    // A radius beyond 2^24 is held there, and so are centres: from a centre held at -2^24, even
    // a radius held at 2^24 reaches no pixel of the canvas.
    const Case cases[] = {
        {100, 100, 130, 90, 5.5, true},
        {10, 10, 10, 10, 0.4, true},
        {-hold + 16, 300, -hold + 16, 300, hold + 40, true},
        {-3e9, 300, 200, 300, 2, true},
        {10, 10, 50, 50, 0, false},
        {nan, 10, 50, 50, 3, false},
        {10, 10, 50, 50, nan, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << " " << c.y0 << " " << c.radius);
        TxStrokeBandShape shape{};
        // The return value says whether there is anything to draw: a zero radius or a NaN gives
        // false, and then the shape is not looked at.
        ASSERT_EQ(txStrokeBandShape(c.x0, c.y0, c.x1, c.y1, c.radius, shape), c.draws);
        if (!c.draws) continue;
        EXPECT_LE(std::llabs(shape.centreX), std::int64_t(hold));
        // The reach is uneven for a radius that is not whole: 5.5 gives 6 toward lower coordinates
        // and 5 toward higher ones, and 0.4 gives 1 and 0.
        EXPECT_EQ(shape.below, std::int64_t(std::ceil(std::fmin(c.radius, hold))));
        EXPECT_EQ(shape.above, std::int64_t(std::floor(std::fmin(c.radius, hold))));
        clearCanvas();
        // Has to follow clearCanvas, which would otherwise leave the band black and uncounted.
        txSetFillColor(kRed);
        txStrokeBand(c.x0, c.y0, c.x1, c.y1, c.radius);
        // The box spans both end centres, the second being the first plus (dx, dy), widened by the
        // reach. Left and top are inside it, right and bottom are not. For the centre at -2^24 +
        // 16 with the radius held at 2^24, right is 16, so only columns 0 to 15 may be inked.
        const std::int64_t left = std::min(shape.centreX, shape.centreX + shape.dx) - shape.below;
        const std::int64_t top = std::min(shape.centreY, shape.centreY + shape.dy) - shape.below;
        const std::int64_t right = std::max(shape.centreX, shape.centreX + shape.dx) + shape.above;
        const std::int64_t bottom = std::max(shape.centreY, shape.centreY + shape.dy) + shape.above;
        int drawn = 0, outside = 0;
        for (int y = 0; y < 600; ++y) {
            for (int x = 0; x < 800; ++x) {
                if (txGetPixel(x, y) != kRed) continue;
                ++drawn;
                outside += x < left || x >= right || y < top || y >= bottom ? 1 : 0;
            }
        }
        // Without this, a band that drew nothing would pass the check for pixels outside the box.
        EXPECT_GT(drawn, 0);
        EXPECT_EQ(outside, 0);
    }
}

TEST(TxShapes, PixelsOutsideTheCanvasAreInvalid) {
    txSetFillColor(0x00010203);
    txClear();
    EXPECT_EQ(txGetPixel(799, 599), 0x00010203u);
    EXPECT_EQ(txGetPixel(-0.9, 599.9), 0x00010203u);  // cut toward zero: (0, 599)
    // The first column and row past each edge, then values that have no int equivalent: the range
    // has to be settled before any conversion.
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{
             {800, 0}, {0, 600}, {-1, 0}, {0, -1}, {std::nan(""), 1}, {1e300, 1}, {1, -1e300}}) {
        EXPECT_EQ(txGetPixel(x, y), CLR_INVALID) << x << "," << y;
    }
}

TEST(TxImages, NewImagesAreBlackAndSizesAreHeldInRange) {
    HDC pane = txCreateCompatibleDC(401, 501);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->width, 401);
    EXPECT_EQ(pane->height, 501);
    for (COLORREF c : pane->pixels) {
        ASSERT_EQ(c, 0x000000u);
    }
    txDeleteDC(pane);

    // Sizes are cut to whole numbers and held between 1 and 16384: 0.99 is cut to 0 and raised to
    // 1, 2.99 becomes 2, and NaN counts as 1.
    struct Case {
        double w, h;
        int expectedW, expectedH;
    };
    for (const Case& c : std::vector<Case>{{0, -3, 1, 1},
                                           {0.99, 2.99, 1, 2},
                                           {std::nan(""), 5, 1, 5},
                                           {-INFINITY, 3, 1, 3},
                                           {1e12, 1, 16384, 1},
                                           {2, INFINITY, 2, 16384}}) {
        HDC image = txCreateCompatibleDC(c.w, c.h);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, c.expectedW) << c.w << " x " << c.h;
        EXPECT_EQ(image->height, c.expectedH) << c.w << " x " << c.h;
        txDeleteDC(image);
    }
    txDeleteDC(nullptr);
    txDeleteDC(txDC());  // never frees the canvas: drawing on it goes on (ASan would object)
    txSetFillColor(kGreen);
    txClear();
    EXPECT_EQ(txGetPixel(5, 5), kGreen);
}

TEST(TxImages, BlocksGoBetweenThePanesAndTheCanvas) {
    clearCanvas();
    HDC pane = txCreateCompatibleDC(401, 501);
    ASSERT_NE(pane, nullptr);
    txSetColor(kRed);
    txSetFillColor(kRed);
    txEllipse(119, 199, 121, 201);
    // Store the own pane back (399 x 500), wipe the canvas, show it again (399 x 499).
    EXPECT_TRUE(txBitBlt(pane, 0, 0, 399, 500, txDC(), 0, 0));
    // Wiping the canvas makes sure that the red found after the next copy came from the pane.
    clearCanvas();
    EXPECT_EQ(txGetPixel(120, 200), 0x000000u);
    EXPECT_TRUE(txBitBlt(txDC(), 0, 0, 399, 499, pane, 0, 0));
    EXPECT_EQ(countOnCanvas(kRed, 110, 190, 130, 210), 4);
    // The friend pane's place: 400 x 500 at (401, 0).
    EXPECT_TRUE(txBitBlt(txDC(), 401, 0, 400, 500, pane, 0, 0));
    // Pane column 119 lands on canvas column 520. The block reaches column 800, one past the
    // canvas, and the copy must still report success.
    EXPECT_EQ(txGetPixel(401 + 119, 199), kRed);
    // Nothing to copy from or to.
    EXPECT_FALSE(txBitBlt(nullptr, 0, 0, 10, 10, pane, 0, 0));
    EXPECT_FALSE(txBitBlt(pane, 0, 0, 10, 10, nullptr, 0, 0));
    EXPECT_FALSE(txTransparentBlt(nullptr, 0, 0, 10, 10, pane));
    EXPECT_FALSE(txTransparentBlt(pane, 0, 0, 10, 10, nullptr));
    txDeleteDC(pane);
}

TEST(TxImages, TransparentCopiesLeaveOutBlackByDefault) {
    txSetFillColor(kGreen);
    txClear();
    HDC cursor = txCreateCompatibleDC(11, 11);
    ASSERT_NE(cursor, nullptr);
    cursor->row(0)[0] = 0x00FFFFFF;
    cursor->row(5)[5] = kRed;
    EXPECT_TRUE(txTransparentBlt(txDC(), 700, 580, 11, 11, cursor, 0, 0));
    EXPECT_EQ(txGetPixel(700, 580), 0x00FFFFFFu);
    EXPECT_EQ(txGetPixel(705, 585), kRed);
    EXPECT_EQ(txGetPixel(701, 580), kGreen);  // black left out
    // The box is 11 columns by 20 rows, 220 pixels. Only the white and the red pixel replaced
    // green, and the 9 rows below the cursor were not touched.
    EXPECT_EQ(countOnCanvas(kGreen, 700, 580, 710, 599), 11 * 20 - 2);
    // A key of its own: white left out, black copied.
    EXPECT_TRUE(txTransparentBlt(txDC(), 0, 0, 11, 11, cursor, 0, 0, 0x00FFFFFF));
    EXPECT_EQ(txGetPixel(0, 0), kGreen);
    EXPECT_EQ(txGetPixel(1, 0), 0x000000u);
    txDeleteDC(cursor);
}

TEST(TxImages, LoadingReadsBmpPixelsRedInTheLowByte) {
    const std::string path = tempPath("three_by_two.bmp");
    const std::vector<COLORREF> pixels = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255),
                                          RGB(1, 2, 3),   RGB(0, 0, 0),   RGB(255, 255, 255)};
    // A width of 3 leaves 3 padding bytes per row, so a loader that ignored the padding would get
    // the second stored row wrong.
    writeFile(path, bmp24(3, 2, pixels));
    HDC image = txLoadImage(path.c_str());
    // Removed before the assertions, so that a failed one leaves no file behind.
    std::filesystem::remove(path);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    // Compares the whole image at once, so row order, channel order and a zero high byte must all
    // be right.
    EXPECT_EQ(image->pixels, pixels);
    txDeleteDC(image);
}

TEST(TxImages, LoadingAMissingOrBrokenFileGivesNull) {
    EXPECT_EQ(txLoadImage(tempPath("no_such_file.bmp").c_str()), nullptr);
    EXPECT_EQ(txLoadImage(nullptr), nullptr);
    const std::string garbage = tempPath("garbage.bmp");
    // Starts with the right two letters but is 11 bytes long, too short even for the 14-byte file
    // header.
    writeFile(garbage, {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(txLoadImage(garbage.c_str()), nullptr);
    // A header that promises more rows than the file holds.
    std::vector<unsigned char> cut = bmp24(4, 4, std::vector<COLORREF>(16, kRed));
    // The full file is 54 + 12 * 4 = 102 bytes. Cut to 82 it holds 28 bytes of pixels, two rows
    // and a third of the next, while the header still says four rows.
    cut.resize(cut.size() - 20);
    writeFile(garbage, cut);
    EXPECT_EQ(txLoadImage(garbage.c_str()), nullptr);
    std::filesystem::remove(garbage);
}

// The console's text: the fixed font drawn in cells straight onto an image, apart from the
// canvas's own font and colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kit/raster/image.h"
#include "kit/text/fixed_text.h"
#include "kit/tx.h"
#include "text_fixture.h"

namespace {

using texttest::KitLock;

// The box is inclusive. With no ink it keeps left at 1 << 30 and right at -1, which passes checks
// such as left >= 10 and right <= 59, so a bounds check needs a pixel count beside it.
struct Ink {
    long pixels = 0;
    long exact = 0;
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};

// Scans columns x0 up to but not including x1 over the full height. Anything not black counts as
// ink, so the image must start black, and x0 must not be negative because only the right end is
// limited.
Ink inkOf(const TxImage& image, int x0, int x1) {
    Ink ink;
    for (int y = 0; y < image.height; ++y) {
        for (int x = x0; x < x1 && x < image.width; ++x) {
            const COLORREF p = image.row(y)[x];
            if (p != 0x000000) {
                ++ink.pixels;
                // Compares with this one grey, so the count has meaning only for text drawn in
                // 0xC0C0C0.
                ink.exact += p == 0xC0C0C0;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
    }
    return ink;
}

TEST(TextFixed, OneCharacterPerCellInsideItsCell) {
    TxImage image(200, 60);
    {
        KitLock hold;
        kitDrawFixedText(image, 10, 12, "A_g M", 10, 24, 0xC0C0C0);
    }
    const Ink all = inkOf(image, 0, image.width);
    EXPECT_GE(all.left, 10);
    // Five cells of 10 from x = 10 cover columns 10 to 59.
    EXPECT_LE(all.right, 10 + 5 * 10 - 1);
    EXPECT_GE(all.top, 12);
    EXPECT_LE(all.bottom, 12 + 24 - 1);
    EXPECT_GT(all.exact, 0);
    for (int cell = 0; cell < 5; ++cell) {
        const Ink ink = inkOf(image, 10 + cell * 10, 20 + cell * 10);
        EXPECT_EQ(ink.pixels > 0, cell != 3) << cell;  // cell 3 holds the space
    }
}

TEST(TextFixed, TheSameCharacterLooksTheSameInEveryCell) {
    TxImage first(120, 30);
    TxImage later(120, 30);
    {
        KitLock hold;
        kitDrawFixedText(first, 0, 0, "W", 12, 20, 0xFFFFFF);
        // Three spaces of 12 put this W at column 36, hence the offset in the comparison below.
        kitDrawFixedText(later, 0, 0, "   W", 12, 20, 0xFFFFFF);
    }
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 12; ++x) {
            ASSERT_EQ(first.row(y)[x], later.row(y)[x + 36]) << x << ", " << y;
        }
    }
    // Two blank images would also compare equal.
    EXPECT_GT(inkOf(first, 0, 12).pixels, 0);
}

TEST(TextFixed, ClippedToTheImageAndNothingForNoColourOrEmptyCells) {
    TxImage image(40, 20);
    {
        KitLock hold;
        // Cells 0 and 1 lie left of the image, and cell 2 covers columns -5 to 4, so it is cut at
        // the edge.
        kitDrawFixedText(image, -25, -10, "Quillo Quillo", 10, 24, 0xFFFFFF);
        kitDrawFixedText(image, 35, 15, "Quillo", 10, 24, 0xFFFFFF);
        kitDrawFixedText(image, 2000000000, -2000000000, "Quillo", 10, 24, 0xFFFFFF);
        kitDrawFixedText(image, -2000000000, 2000000000, "Quillo", 10, 24, 0xFFFFFF);
    }
    EXPECT_GT(inkOf(image, 0, image.width).pixels, 0);
    EXPECT_EQ(image.pixels.size(), 40u * 20u);

    TxImage untouched(40, 20);
    {
        KitLock hold;
        kitDrawFixedText(untouched, 0, 0, "Quillo", 10, 24, CLR_INVALID);
        kitDrawFixedText(untouched, 0, 0, "Quillo", 0, 24, 0xFFFFFF);
        kitDrawFixedText(untouched, 0, 0, "Quillo", 10, -3, 0xFFFFFF);
        kitDrawFixedText(untouched, 0, 0, nullptr, 10, 24, 0xFFFFFF);
    }
    EXPECT_EQ(inkOf(untouched, 0, untouched.width).pixels, 0);
}

TEST(TextFixed, LeavesTheCanvasFontAndColoursAlone) {
    txSelectFont("Papyrus", 22, 0, 0, false, true, false);
    txSetColor(RGB(1, 2, 3));
    txSetFillColor(RGB(4, 5, 6));
    // The extent depends on the selected font, so measuring the same text again shows whether the
    // selection survived.
    const SIZE before = txGetTextExtent("Your  friend");
    TxImage image(800, 30);
    {
        KitLock hold;
        // Height 24 and this grey differ from the canvas's settings, so a leak would show.
        kitDrawFixedText(image, 0, 0, "C:\\> Enter IP: 127.0.0.1", 10, 24, 0xC0C0C0);
    }
    const SIZE after = txGetTextExtent("Your  friend");
    EXPECT_EQ(after.cx, before.cx);
    EXPECT_EQ(after.cy, 22);
    EXPECT_EQ(txGetColor(), RGB(1, 2, 3));
    EXPECT_EQ(txGetFillColor(), RGB(4, 5, 6));
}

}  // namespace

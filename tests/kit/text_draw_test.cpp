// Drawing text on the canvas: where the ink goes, in what colour, over what background, and
// what happens at and beyond the canvas's edges.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kit/tx.h"
#include "text_fixture.h"

namespace {

using texttest::Change;
using texttest::compare;
using texttest::drawOnPattern;
using texttest::paint;
using texttest::paintSolid;
using texttest::patternCanvas;
using texttest::snapshot;

struct FontCase {
    const char* face;
    int height;
    int weight;
};

const FontCase kFonts[] = {{"Arial", 15, 0},   {"Arial", 15, 700}, {"Papyrus", 22, 0},
                           {"Papyrus", 70, 0}, {"Ravie", 75, 0},   {"Liberation Serif", 35, 0}};

TEST(TextDraw, InkStaysInTheTextBoxInTheOutlineColourOverAnUntouchedBackground) {
    const COLORREF color = RGB(100, 200, 150);
    for (const FontCase& f : kFonts) {
        for (const char* text : {"Quillo", "gjpqy", "Your  friend", "WA\xC5"}) {
            SCOPED_TRACE(std::string(f.face) + " " + std::to_string(f.height) + " " + text);
            txSelectFont(f.face, f.height, 0, f.weight, false, false, false);
            const SIZE box = txGetTextExtent(text);
            const Change change = drawOnPattern(100.9, 60.7, text, color);  // cut to (100, 60)
            ASSERT_TRUE(change.any());
            EXPECT_GE(change.left, 100);
            EXPECT_LE(change.right, 100 + box.cx - 1);
            EXPECT_GE(change.top, 60);
            EXPECT_LE(change.bottom, 60 + box.cy - 1);
            // Anti-aliased: fully covered pixels are exactly the colour, edge pixels lie
            // between the background's own value and the colour. (At 15 pixels the narrowed
            // stems are under a pixel wide, so not every small text has a full pixel.)
            if (f.height >= 22) {
                EXPECT_GT(change.exact, 0);
            }
            EXPECT_LT(change.exact, change.pixels);
            EXPECT_EQ(change.outOfRange, 0);
        }
    }
}

TEST(TextDraw, ColourComesFromTheOutlineColourAndNoOutlineDrawsNothing) {
    txSelectFont("Arial", 22, 0, 0, false, false, false);
    for (COLORREF color : {RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 0, 0), RGB(0, 0, 255)}) {
        const Change change = drawOnPattern(10, 10, "Exit", color);
        EXPECT_GT(change.exact, 0) << std::hex << color;
        EXPECT_EQ(change.outOfRange, 0);
    }
    EXPECT_FALSE(drawOnPattern(10, 10, "Exit", CLR_INVALID).any());
    EXPECT_FALSE(drawOnPattern(10, 10, "", RGB(255, 255, 255)).any());
    EXPECT_FALSE(drawOnPattern(10, 10, nullptr, RGB(255, 255, 255)).any());
    // A space has an advance and no ink.
    EXPECT_FALSE(drawOnPattern(10, 10, "   ", RGB(255, 255, 255)).any());
}

// The ink of `text` drawn at (x, y) on a black canvas, as a block of pixels taken at (bx, by).
std::vector<COLORREF> inkBlock(double x, double y, const char* text, int bx, int by, int w, int h) {
    paintSolid(0x000000);
    txSetColor(0xFFFFFF);
    txTextOut(x, y, text);
    const std::vector<COLORREF> canvas = snapshot();
    const int width = txGetExtent().x;
    const int height = txGetExtent().y;
    std::vector<COLORREF> block;
    for (int row = by; row < by + h; ++row) {
        for (int col = bx; col < bx + w; ++col) {
            const bool on = col >= 0 && row >= 0 && col < width && row < height;
            block.push_back(on ? canvas[std::size_t(row) * std::size_t(width) + std::size_t(col)]
                               : CLR_INVALID);
        }
    }
    return block;
}

TEST(TextDraw, TextCutByTheCanvasEdgesIsTheSameTextShifted) {
    txSelectFont("Papyrus", 50, 0, 0, false, false, false);
    const char* text = "Client";
    const SIZE box = txGetTextExtent(text);
    const POINT canvas = txGetExtent();
    // Reference drawn in the open at (200, 200).
    const std::vector<COLORREF> whole = inkBlock(200, 200, text, 200, 200, box.cx, box.cy);
    const struct {
        double x, y;
    } places[] = {{-7.9, -13.2},
                  {double(canvas.x - 20), double(canvas.y - 9)},
                  {-double(box.cx) + 12, 100},
                  {300, -double(box.cy / 2)}};
    for (const auto& p : places) {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        const int x = int(p.x), y = int(p.y);  // cut toward zero
        const std::vector<COLORREF> cut = inkBlock(p.x, p.y, text, x, y, box.cx, box.cy);
        long visible = 0;
        for (std::size_t i = 0; i < cut.size(); ++i) {
            if (cut[i] != CLR_INVALID) {
                ASSERT_EQ(cut[i], whole[i]) << "at " << i % box.cx << ", " << i / box.cx;
                visible += cut[i] != 0;
            }
        }
        EXPECT_GT(visible, 0);
    }
}

TEST(TextDraw, PositionsFarOffTheCanvasOrNotANumberDrawNothing) {
    txSelectFont("Arial", 15, 0, 0, false, false, false);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double far[][2] = {
        {nan, 10},   {10, nan},   {nan, nan},        {inf, 10},
        {-inf, 10},  {10, inf},   {10, -inf},        {1e300, 1e300},
        {-1e300, 0}, {0, -1e300}, {2147483647.0, 0}, {-2147483648.0, -2147483648.0},
        {800, 0},    {0, 600},    {-500, 0},         {0, -15},
    };
    for (const auto& p : far) {
        EXPECT_FALSE(drawOnPattern(p[0], p[1], "Quillo Quillo Quillo", RGB(255, 255, 255)).any())
            << p[0] << ", " << p[1];
    }
}

long long inkStrength(const char* face, int height, int weight, const char* text) {
    txSelectFont(face, height, 0, weight, false, false, false);
    return drawOnPattern(20, 20, text, RGB(255, 255, 255)).strength;
}

TEST(TextDraw, BoldDrawsMoreInkThanNormalAtTheSameHeight) {
    for (const char* face : {"Arial", "Papyrus", "DejaVu Math TeX Gyre"}) {  // the last: synthetic
        SCOPED_TRACE(face);
        const long long normal = inkStrength(face, 15, 0, "Server Client");
        const long long bold = inkStrength(face, 15, 700, "Server Client");
        EXPECT_GT(bold, normal * 11 / 10);
        txSelectFont(face, 15, 0, 700, false, false, false);
        EXPECT_EQ(txGetTextExtent("Server").cy, 15);
    }
}

// Rows of the text box that are inked from its left edge to its right edge.
std::vector<int> fullRows(const char* text, bool underline, bool strikeOut) {
    txSelectFont("Arial", 22, 0, 0, false, underline, strikeOut);
    const SIZE box = txGetTextExtent(text);
    paintSolid(0x000000);
    txSetColor(0xFFFFFF);
    txTextOut(50, 40, text);
    std::vector<int> rows;
    for (int row = 0; row < box.cy + 4; ++row) {
        bool full = true;
        for (int col = 0; col < box.cx && full; ++col) {
            full = txGetPixel(50 + col, 40 + row) == 0xFFFFFF;
        }
        if (full) {
            rows.push_back(row);
        }
    }
    EXPECT_EQ(txGetPixel(49, 40 + (rows.empty() ? 0 : rows.front())), 0x000000u);
    EXPECT_EQ(txGetPixel(50 + box.cx, 40 + (rows.empty() ? 0 : rows.front())), 0x000000u);
    return rows;
}

TEST(TextDraw, UnderlineAndStrikeOutDrawBarsAcrossTheTextInsideTheCell) {
    EXPECT_TRUE(fullRows("Options", false, false).empty());
    const std::vector<int> under = fullRows("Options", true, false);
    const std::vector<int> strike = fullRows("Options", false, true);
    ASSERT_FALSE(under.empty());
    ASSERT_FALSE(strike.empty());
    EXPECT_LT(under.back(), 22);
    EXPECT_GT(under.front(), strike.back());  // the underline sits below the strike-out
    EXPECT_GT(strike.front(), 5);             // and the strike-out well inside the letters
    const std::vector<int> both = fullRows("Options", true, true);
    EXPECT_EQ(both.size(), under.size() + strike.size());
    // A bar with no text under it: an empty text draws nothing.
    txSelectFont("Arial", 22, 0, 0, false, true, true);
    EXPECT_FALSE(drawOnPattern(50, 40, "", RGB(255, 255, 255)).any());
}

TEST(TextDraw, LettersTypedOneAtATimeLandInTheirOwnSlots) {
    // As the splash types its lines: letter i alone at x = i * spacing.
    const char* line = "Vorlix entertainment";
    const int spacing = 40;
    const int y = 250;
    txSelectFont("Ravie", 75, 0, 0, false, false, false);
    paintSolid(0x000000);
    txSetColor(0xFFFFFF);
    for (int i = 0; line[i] != '\0'; ++i) {
        const char one[2] = {line[i], '\0'};
        txTextOut(i * spacing, y, one);
    }
    const std::vector<COLORREF> typed = snapshot();
    const int width = txGetExtent().x;
    for (int i = 0; line[i] != '\0'; ++i) {
        const char one[2] = {line[i], '\0'};
        SCOPED_TRACE(one);
        const SIZE box = txGetTextExtent(one);
        ASSERT_LE(box.cx, spacing);  // so the slots do not overlap
        const std::vector<COLORREF> alone = inkBlock(0, y, one, 0, y, spacing, box.cy);
        long ink = 0;
        for (int row = 0; row < box.cy; ++row) {
            for (int col = 0; col < spacing; ++col) {
                const int x = i * spacing + col;
                if (x >= width) {
                    continue;
                }
                const COLORREF got =
                    typed[std::size_t(y + row) * std::size_t(width) + std::size_t(x)];
                ASSERT_EQ(got, alone[std::size_t(row) * spacing + col]) << col << ", " << row;
                ink += got != 0;
            }
        }
        EXPECT_EQ(ink > 0, line[i] != ' ' && i * spacing < width);
    }
}

}  // namespace

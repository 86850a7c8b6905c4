#include <algorithm>
#include <cstring>
#include <string>

#include "widget_fixture.h"
#include "widgets/text_label.h"

namespace {

class TextLabelTest : public WidgetTest {
protected:
    // A white canvas, so black text shows.
    void SetUp() override {
        // The base fixture paints the canvas black, so it must run before the white clear.
        WidgetTest::SetUp();
        txSetFillColor(0xFFFFFF);
        txClear();
    }
};

TEST_F(TextLabelTest, FreshLabelDrawsBlackTextInItsCellAtTheGivenCorner) {
    const TextLabel label("HIH", 100, 120, arial());
    EXPECT_EQ(label.color, 0x000000u);
    EXPECT_EQ(label.highlightColor, 0x969696u);
    EXPECT_FALSE(label.highlighted);
    const int width = widthIn(arial(), "HIH");

    label.draw();

    // Full-strength black ink, all of it inside the text's 15-pixel cell and starting near the
    // cell's top-left corner (a glyph's side bearing and the room above capitals are small).
    EXPECT_GT(countPixels(100, 120, 100 + width, 135, 0x000000), 0);
    // The bounds start inside out. If no ink is found, minX stays at 800 and minY at 600, and the
    // upper limits below fail.
    int minX = 800, minY = 600, maxX = -1, maxY = -1;
    // The scan covers the whole canvas, so ink outside the text's cell is caught too.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if (txGetPixel(x, y) != 0xFFFFFF) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    EXPECT_GE(minX, 100);
    EXPECT_LE(minX, 102);
    EXPECT_GE(minY, 120);
    EXPECT_LE(minY, 125);
    EXPECT_LT(maxX, 100 + width);
    EXPECT_LT(maxY, 135);
}

TEST_F(TextLabelTest, HighlightedTextComesOutInTheHighlightColour) {
    struct Case {
        bool highlighted;
        COLORREF color;
        COLORREF expected;
    };
    const Case cases[] = {
        {true, 0x000000, 0x969696},
        {true, 0x0000FF, 0x969696},
        {false, 0x0000FF, 0x0000FF},  // cleared again: color is back
    };
    TextLabel label("HIH", 50, 50, arial());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.highlighted);
        // All rows draw at the same place, so ink left from the previous one would be counted
        // again.
        txSetFillColor(0xFFFFFF);
        txClear();
        label.highlighted = c.highlighted;
        label.color = c.color;
        label.draw();
        // The colour that must not appear: the label's own while highlighted, the highlight
        // otherwise. Red edges blended into white give no grey, so the zero count holds for
        // antialiased text as well.
        const COLORREF other = c.expected == 0x969696 ? c.color : 0x969696;
        EXPECT_GT(countPixels(50, 50, 100, 65, c.expected), 0);
        EXPECT_EQ(countPixels(50, 50, 100, 65, other), 0);
    }
}

TEST_F(TextLabelTest, WeightChangesTheLookButNotTheHeight) {
    const TextLabel normal("HHHH", 100, 100, arial());
    const TextLabel bold("HHHH", 100, 200, FontSpec("Arial", 700, false, false, false));
    normal.draw();
    bold.draw();
    // Measured in the bold font, which the last draw left selected.
    EXPECT_EQ(txGetTextExtent("HHHH").cy, 15);
    // Ink weighed by how dark it is, so antialiased edges count for what they show.
    const auto darkness = [](int top) {
        // White adds 0 and black 255 per pixel; the red channel is enough because the text is grey
        // or black.
        long sum = 0;
        for (int y = top; y < top + 15; ++y)
            for (int x = 100; x < 200; ++x) sum += 255 - GetRValue(txGetPixel(x, y));
        return sum;
    };
    // Bold has to be more than a tenth darker: against 20000 for the normal weight, it needs over
    // 22000.
    EXPECT_GT(darkness(200), darkness(100) * 11 / 10);
}

TEST_F(TextLabelTest, EmptyTextDrawsNothingAndStillSelectsTheFont) {
    const TextLabel label("", 100, 100, boldMono());
    selectDecoyFont();
    label.draw();
    // Every one of the 480000 pixels is still white.
    EXPECT_EQ(countPixels(0, 0, 800, 600, 0xFFFFFF), 800 * 600);
    expectCaptionFontSelected(boldMono());
}

TEST_F(TextLabelTest, OverlongTextsAreCutToFitTheirArrays) {
    const std::string longText(5000, 'a');
    const TextLabel label(longText.c_str(), 0, 0,
                          FontSpec(longText.c_str(), 0, false, false, false));
    EXPECT_EQ(std::strlen(label.text), 899u);
    EXPECT_EQ(std::strlen(label.font.faceName), 99u);
    // Exactly at the limits nothing is cut.
    const std::string text899(899, 'b'), face99(99, 'c');
    const TextLabel fits(text899.c_str(), 0, 0, FontSpec(face99.c_str(), 0, false, false, false));
    EXPECT_EQ(std::string(fits.text), text899);
    EXPECT_EQ(std::string(fits.font.faceName), face99);
    // A null text is the empty text.
    const TextLabel none(nullptr, 0, 0, FontSpec(nullptr, 0, false, false, false));
    EXPECT_STREQ(none.text, "");
    EXPECT_STREQ(none.font.faceName, "");
}

}  // namespace

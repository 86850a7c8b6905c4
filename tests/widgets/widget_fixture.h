// Shared ground for the widget tests: a black canvas, the left button up with no latched press,
// the pointer parked away from every widget, and a few canvas probes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kit/testing/tx_test.h"
#include "kit/tx.h"
#include "platform/win_keys.h"
#include "widgets/font_description.h"

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        txtest::setLeftButton(false);
        GetAsyncKeyState(VK_LBUTTON);  // drop a press latched by an earlier test
        parkPointer();
        txSetFillColor(0x000000);
        txClear();
    }

    static FontSpec arial() { return FontSpec("Arial", 0, false, false, false); }
    static FontSpec boldMono() { return FontSpec("DejaVu Sans Mono", 700, false, false, false); }

    static void parkPointer() { txtest::movePointer(790, 590); }

    // Press and release: only the latch of GetAsyncKeyState remembers it.
    static void tapLeftButton() {
        txtest::setLeftButton(true);
        txtest::setLeftButton(false);
    }

    // A font plainly unlike any 15-pixel caption font, selected before a draw so that a draw
    // which forgets to select its caption's font shows up.
    static void selectDecoyFont() {
        txSelectFont("DejaVu Sans Mono", 40, 0, 0, false, false, false);
    }

    // The font selected now is `font` at height 15: a probe text measures the same as after a
    // fresh 15-pixel selection of it (and differently from the decoy, so the check can fail).
    static void expectCaptionFontSelected(const FontSpec& font) {
        const char* probe = "Mode: Windowed 0123";
        const SIZE now = txGetTextExtent(probe);
        selectDecoyFont();
        const SIZE decoy = txGetTextExtent(probe);
        selectAt15(font);
        const SIZE fresh = txGetTextExtent(probe);
        ASSERT_FALSE(decoy.cx == fresh.cx && decoy.cy == fresh.cy);
        EXPECT_EQ(now.cx, fresh.cx);
        EXPECT_EQ(now.cy, fresh.cy);
        EXPECT_EQ(fresh.cy, 15);
    }

    // Pixels of exactly `color` in the box x0 .. x1 - 1 by y0 .. y1 - 1.
    static int countPixels(int x0, int y0, int x1, int y1, COLORREF color) {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (txGetPixel(x, y) == color) ++count;
        return count;
    }

    static void selectAt15(const FontSpec& font) {
        txSelectFont(font.faceName, 15, 0, font.weight, font.italic, font.underline,
                     font.strikeOut);
    }

    // The width `text` measures in `font` at height 15 (which stays selected).
    static int widthIn(const FontSpec& font, const char* text) {
        selectAt15(font);
        return txGetTextExtent(text).cx;
    }

    // A text of exactly `width` pixels in `font` at height 15, built from runs of a few letters;
    // empty when none is found.
    static std::string textOfWidth(const FontSpec& font, int width) {
        const char letters[] = "xniWl";
        for (char a : std::string(letters))
            for (char b : std::string(letters))
                for (int n = 1; n <= 20; ++n)
                    for (int m = 0; m <= 20; ++m) {
                        const std::string text =
                            std::string(std::size_t(n), a) + std::string(std::size_t(m), b);
                        const int w = widthIn(font, text.c_str());
                        if (w == width) return text;
                        if (w > width) break;
                    }
        return {};
    }
};

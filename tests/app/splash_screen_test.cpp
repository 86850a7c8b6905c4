#include "app/splash_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "kit/files/data_files.h"
#include "kit/testing/tx_test.h"
#include "kit/tx.h"
#include "named_rows.h"
#include "platform/win_keys.h"
#include "working_dir.h"

namespace {

constexpr int lineOneLength = 20;     // "Vorlix entertainment"
constexpr int rightsLineLength = 27;  // "(c)2026 All rights reserved"
constexpr int lineThreeLength = 8;    // "PRESENTS"
// Pause indexes: 0 the first hold, then one pause per letter of lines 1, 2 and 3, then the last
// hold.
constexpr int firstLineThreePause = 1 + lineOneLength + rightsLineLength;

// Runs a splash on the virtual clock in an empty working directory with no data folders to
// fall back on (so without its picture), on a black canvas, and takes every key and hook away
// afterwards.
class SplashTest : public testing::Test {
protected:
    void SetUp() override {
        txtest::useVirtualClock(true);
        txtest::useDataFileFolders(std::vector<std::string>{});
        txtest::clearPauses();
        appState.letterDelayMs = 100;
        txSetFillColor(0x000000);
        txClear();
    }
    void TearDown() override {
        txtest::onPause({});
        txtest::setKey(VK_ESCAPE, false);
        GetAsyncKeyState(VK_ESCAPE);  // drop a latched tap
        txtest::useVirtualClock(false);
        txtest::useDataFileFolders(std::nullopt);
        appState.letterDelayMs = 100;
    }
    FreshWorkingDir dir_;
};

// Runs of equal pauses: {count, delay in ms}.
std::vector<int> pauseRuns(std::initializer_list<std::pair<int, int>> runs) {
    std::vector<int> pauses;
    for (auto [count, delayMs] : runs) pauses.insert(pauses.end(), count, delayMs);
    return pauses;
}

struct EscapeCase {
    const char* name;
    int tapAfterPause;  // index of the pause after which Escape is tapped; -1: held throughout
    std::vector<int> pauses;
    std::int32_t letterDelayAfter;
    PRINTS_AS_ITS_NAME(EscapeCase)
};

const EscapeCase escapeCases[] = {
    {"NoEscape", -2,
     pauseRuns({{1, 1000},
                {lineOneLength, 100},
                {rightsLineLength, 100},
                {lineThreeLength, 200},
                {1, 1000}}),
     100},
    // Tapped after the 5th letter of line 1: the rest of it and line 2 at 3 ms, line 3 at 6 ms.
    {"TapDuringLineOne", 5,
     pauseRuns({{1, 1000},
                {5, 100},
                {lineOneLength - 5, 3},
                {rightsLineLength, 3},
                {lineThreeLength, 6},
                {1, 1000}}),
     3},
    // Tapped after the 2nd letter of line 3: its rest at 3 ms, not twice that.
    {"TapDuringLineThree", firstLineThreePause + 1,
     pauseRuns({{1, 1000},
                {lineOneLength, 100},
                {rightsLineLength, 100},
                {2, 200},
                {lineThreeLength - 2, 3},
                {1, 1000}}),
     3},
    // Escape is first queried after the first letter's pause, so that one stays 100 ms; held
    // on, it reads down after every letter, so line 3 is at 6 ms for its first letter only.
    {"HeldFromTheStart", -1,
     pauseRuns({{1, 1000},
                {1, 100},
                {lineOneLength - 1, 3},
                {rightsLineLength, 3},
                {1, 6},
                {lineThreeLength - 1, 3},
                {1, 1000}}),
     3},
};

class SplashEscape : public SplashTest, public testing::WithParamInterface<EscapeCase> {};

TEST_P(SplashEscape, PausesFollowTheKey) {
    const EscapeCase& c = GetParam();
    if (c.tapAfterPause == -1) txtest::setKey(VK_ESCAPE, true);
    if (c.tapAfterPause >= 0) {
        txtest::onPause([&c](int index, int) {
            if (index != c.tapAfterPause) return;
            // Down and up again before the splash looks: the tap must still count.
            txtest::setKey(VK_ESCAPE, true);
            txtest::setKey(VK_ESCAPE, false);
        });
    }

    SplashScreen::run();

    EXPECT_EQ(txtest::pauses(), c.pauses);
    EXPECT_EQ(appState.letterDelayMs, c.letterDelayAfter);
    EXPECT_EQ(txtest::redrawLockCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Timing, SplashEscape, testing::ValuesIn(escapeCases), RowName());

TEST_F(SplashTest, EmptyTextAndZeroDelayDoNotPause) {
    txSetColor(0x0000FF);
    SplashScreen::typeLine("", 300, 100, 40);
    EXPECT_EQ(txGetColor(), 0xFFFFFFu);  // the colour is set before the text is looked at
    txSelectFont("Ravie", 20, 0, 0, false, false, false);
    SplashScreen::typeLine("abc", 300, 0, 40);
    EXPECT_TRUE(txtest::pauses().empty());
    // The letters are still typed: the third one leaves ink in its slot.
    bool ink = false;
    for (int y = 300; y < 320; ++y) {
        for (int x = 80; x < 120; ++x) ink = ink || txGetPixel(x, y) != 0x000000;
    }
    EXPECT_TRUE(ink);
}

struct TypedLine {
    const char* text;
    int top;
    int fontHeight;
    int letterSpacing;
};

// Letter i starts at x = i * spacing whatever the widths of the letters before it: each letter
// leaves white ink in its own slot, starting at the slot's left edge and no wider than the
// letter, and nothing in the rest of the slot.
TEST_F(SplashTest, LettersSitAtFixedSpacingInWhite) {
    const TypedLine lines[] = {
        {"Vorlix entertainment", 250, 75, 40},
        {"(c)2026 All rights reserved", 325, 35, 30},
        {"PRESENTS", 360, 45, 40},
    };
    SplashScreen::run();
    const std::vector<COLORREF> frame = txtest::presentedFrame();
    const int width = txGetExtent().x;
    ASSERT_EQ(frame.size(), std::size_t(width) * std::size_t(txGetExtent().y));

    for (const TypedLine& line : lines) {
        txSelectFont("Ravie", line.fontHeight, 0, 0, false, false, false);
        for (int i = 0; line.text[i] != '\0'; ++i) {
            const int slotLeft = i * line.letterSpacing;
            if (slotLeft + line.letterSpacing > width) break;  // typed beyond the canvas
            const char letter[2] = {line.text[i], '\0'};
            const int letterWidth = txGetTextExtent(letter).cx;
            ASSERT_LT(letterWidth + 2, line.letterSpacing) << "letters too wide to tell apart";
            int firstInk = -1;
            int lastInk = -1;
            COLORREF brightest = 0;
            for (int y = line.top; y < line.top + line.fontHeight; ++y) {
                for (int x = slotLeft; x < slotLeft + line.letterSpacing; ++x) {
                    const COLORREF pixel = frame[std::size_t(y) * std::size_t(width) + x];
                    if (pixel == 0x000000) continue;
                    if (firstInk < 0 || x < firstInk) firstInk = x;
                    if (x > lastInk) lastInk = x;
                    if (pixel > brightest) brightest = pixel;
                }
            }
            SCOPED_TRACE(std::string("line \"") + line.text + "\", letter " + std::to_string(i));
            if (letter[0] == ' ') {
                EXPECT_EQ(firstInk, -1);
                continue;
            }
            ASSERT_GE(firstInk, slotLeft);
            EXPECT_LE(firstInk, slotLeft + letterWidth / 2 + 1);
            EXPECT_LE(lastInk, slotLeft + letterWidth + 1);
            EXPECT_EQ(brightest, 0xFFFFFFu);
        }
    }
}

// An uncompressed 24-bit BMP of width x height whose pixel (x, y) is pictureColor(x, y).
COLORREF pictureColor(int x, int y) { return RGB(BYTE(x), BYTE(y), BYTE((x / 256) * 64 + 20)); }

void writePicture(const char* name, int width, int height) {
    const std::uint32_t rowBytes = (std::uint32_t(width) * 3 + 3) & ~3u;
    std::vector<std::uint8_t> out;
    auto put = [&out](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
    };
    out.push_back('B');
    out.push_back('M');
    put(54 + rowBytes * height, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(width, 4);
    put(height, 4);  // positive: rows bottom to top
    put(1, 2);
    put(24, 2);
    for (int i = 0; i < 6; ++i) put(0, 4);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const COLORREF c = pictureColor(x, y);
            out.push_back(GetBValue(c));
            out.push_back(GetGValue(c));
            out.push_back(GetRValue(c));
        }
        out.insert(out.end(), rowBytes - std::uint32_t(width) * 3, 0);
    }
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

TEST_F(SplashTest, PictureIsCopiedBelowAnUntouchedTopStrip) {
    writePicture("config.sys", 800, 600);
    txSetFillColor(0x00FF00);
    txClear();

    SplashScreen::run();

    // Rows clear of the three lines (which cover y 250 to 404).
    for (int y : {0, 49, 50, 51, 120, 249, 405, 599}) {
        for (int x : {0, 1, 255, 256, 511, 512, 799}) {
            SCOPED_TRACE("at (" + std::to_string(x) + ", " + std::to_string(y) + ")");
            const COLORREF expected = y < 50 ? 0x00FF00 : pictureColor(x, y - 50);
            EXPECT_EQ(txGetPixel(x, y), expected);
        }
    }
}

}  // namespace

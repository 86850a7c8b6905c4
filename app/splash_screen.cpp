#include "app/splash_screen.h"

#include "app/app_state.h"
#include "app/screen_colours.h"
#include "kit/files/data_files.h"
#include "kit/tx.h"
#include "platform/win_keys.h"

namespace {

constexpr COLORREF letterColor = white;
constexpr std::int32_t hurriedDelayMs = 3;
constexpr int pictureTop = 50;
constexpr int holdMs = 1000;

struct CreditLine {
    const char* text;
    int fontHeight;
    int yBelowFirst;  // top edge, relative to the first line's
    int letterSpacing;
    int delayFactor;  // times appState.letterDelayMs
};

constexpr CreditLine creditLines[] = {
    {"Vorlix entertainment", 75, 0, 40, 1},
    {"(c)2026 All rights reserved", 35, 75, 30, 1},
    {"PRESENTS", 45, 110, 40, 2},
};

void showPicture() {
    HDC picture = txLoadImage(findDataFile("config.sys").c_str());
    if (picture == nullptr) return;
    POINT extent = txGetExtent();
    txBitBlt(txDC(), 0, pictureTop, extent.x, extent.y - pictureTop, picture, 0, 0);
    // The canvas holds the copy now; the picture is not needed again.
    txDeleteDC(picture);
}

}  // namespace

namespace SplashScreen {

void run() {
    showPicture();
    const int firstLineTop = txGetExtent().y / 2 - 50;
    txSetColor(letterColor);
    txPauseWithRedraw(holdMs);
    for (const CreditLine& line : creditLines) {
        txSelectFont("Ravie", line.fontHeight, 0, 0, false, false, false);
        // Read afresh for each line, so Escape during one line hurries all later ones.
        typeLine(line.text, firstLineTop + line.yBelowFirst,
                 line.delayFactor * appState.letterDelayMs, line.letterSpacing);
    }
    txPauseWithRedraw(holdMs);
}

void typeLine(const char* text, std::int32_t y, std::int32_t delayMs, std::int32_t letterSpacing) {
    txSetColor(letterColor);
    if (text == nullptr) return;
    // Wide enough that no text length or spacing can overflow it.
    long long x = 0;
    for (const char* letter = text; *letter != '\0'; ++letter) {
        const char single[2] = {*letter, '\0'};
        txTextOut(double(x), y, single);
        if (delayMs != 0) txPauseWithRedraw(delayMs);
        // Queried after the pause, so a key held from the start still gets the first full pause;
        // any non-zero answer counts, a tap released before this query included.
        if (GetAsyncKeyState(VK_ESCAPE) != 0) {
            delayMs = hurriedDelayMs;
            appState.letterDelayMs = hurriedDelayMs;
        }
        x += letterSpacing;
    }
}

}  // namespace SplashScreen

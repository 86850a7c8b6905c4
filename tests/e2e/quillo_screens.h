// What the real program's screens look like in a screenshot, and the two hand movements the
// tests make: for the tests that drive whole copies of Quillo (the installed one, the
// screenshot tour). The colours and places are the screens' own on the 800 x 600 canvas.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "harness.h"

namespace e2e::screens {

inline const Pixel black{0, 0, 0};
inline const Pixel white{255, 255, 255};
inline const Pixel red{255, 0, 0};
inline const Pixel green{100, 200, 150};  // headings, separators, texts
inline const Pixel consoleGrey{192, 192, 192};
inline const Pixel buttonFace{199, 199, 199};
inline const Pixel hoverFace{160, 160, 0};
inline const Pixel moonLight{252, 246, 228};

// The splash picture is on the canvas: its moon, at canvas (655, 142), is a pale disc of
// radius 30 where the canvas is black without the picture.
inline bool splashPictureShown(const Screenshot& shot) {
    return shot.count(625, 112, 686, 173, moonLight, 40) > 1000;
}

// The main menu's four buttons, each with its black surround.
inline bool menuShown(const Screenshot& shot) {
    for (int top : {100, 160, 220, 280}) {
        const Pixel face = shot.pixel(301, top + 3);
        if (!near(face, buttonFace) && !near(face, hoverFace)) return false;
        if (shot.pixel(299, top + 3) != black) return false;
    }
    return true;
}

// The host's "Waiting for connections..." in green over black.
inline bool waitingTextShown(const Screenshot& shot) {
    return !menuShown(shot) && shot.count(100, 250, 700, 350, green, 30) > 100;
}

// The console's "Enter IP: " at the top left.
inline bool promptShown(const Screenshot& shot) {
    return !menuShown(shot) && shot.count(0, 0, 100, 24, consoleGrey, 40) > 10;
}

// The shared canvas: the two panes with their separators, the palette and the buttons.
inline bool canvasShown(const Screenshot& shot) {
    return near(shot.pixel(400, 250), green) && near(shot.pixel(200, 500), green) &&
           shot.pixel(25, 550) == white && shot.pixel(75, 550) == red &&
           near(shot.pixel(790, 510), buttonFace, 40);
}

// "Client disconnected" alone on a black canvas.
inline bool endingShown(const Screenshot& shot) {
    return shot.pixel(75, 550) == black && shot.pixel(400, 250) == black &&
           shot.count(100, 260, 700, 340, green, 40) > 200;
}

// Pixels that are not black in the box [x0, x1) x [y0, y1).
inline int inkIn(const Screenshot& shot, int x0, int y0, int x1, int y1) {
    int ink = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (shot.pixel(x, y) != black) ++ink;
    return ink;
}

// Holds the button down and drags through the points in steps of about `stepPixels`, as a
// hand does.
inline void stroke(const Display& display, const Window& window,
                   const std::vector<std::pair<int, int>>& points, int stepPixels = 3) {
    if (points.empty()) return;
    window.moveMouse(points.front().first, points.front().second);
    display.mouseDown();
    for (std::size_t leg = 1; leg < points.size(); ++leg) {
        const auto [x0, y0] = points[leg - 1];
        const auto [x1, y1] = points[leg];
        const int steps = std::max(1, std::max(std::abs(x1 - x0), std::abs(y1 - y0)) / stepPixels);
        for (int i = 1; i <= steps; ++i) {
            window.moveMouse(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
            std::this_thread::sleep_for(10ms);
        }
    }
    display.mouseUp();
}

// Presses at (x, y) and holds until the screen shows `next`, then lets go. True when it did.
inline bool pressUntil(const Display& display, const Window& window, int x, int y,
                       const std::function<bool(const Screenshot&)>& next) {
    window.moveMouse(x, y);
    display.mouseDown();
    const auto shot = window.captureUntil(next, 10s);
    display.mouseUp();
    return shot && next(*shot);
}

}  // namespace e2e::screens

// What the two-copy tests share: looking at the screens of the real program, preparing a
// working directory per copy, and bringing two copies to the shared canvas.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "harness.h"

namespace twopeers {

using namespace e2e;

inline const Pixel black{0, 0, 0};
inline const Pixel white{255, 255, 255};
inline const Pixel red{255, 0, 0};
inline const Pixel green{100, 200, 150};  // headings, separators, texts
inline const Pixel consoleGrey{192, 192, 192};
inline const Pixel buttonFace{199, 199, 199};
inline const Pixel hoverFace{160, 160, 0};

inline bool menuShown(const Screenshot& shot) {
    for (int top : {100, 160, 220, 280}) {
        const Pixel face = shot.pixel(301, top + 3);
        if (!near(face, buttonFace) && !near(face, hoverFace)) return false;
        if (shot.pixel(299, top + 3) != black) return false;
    }
    return true;
}

inline bool waitingTextShown(const Screenshot& shot) {
    return !menuShown(shot) && shot.count(100, 250, 700, 350, green, 30) > 100;
}

inline bool promptShown(const Screenshot& shot) {
    return !menuShown(shot) && shot.count(0, 0, 100, 24, consoleGrey, 40) > 10;
}

// The two panes with their separators, the palette and the buttons.
inline bool canvasShown(const Screenshot& shot) {
    return near(shot.pixel(400, 250), green) && near(shot.pixel(200, 500), green) &&
           shot.pixel(25, 550) == white && shot.pixel(75, 550) == red &&
           near(shot.pixel(790, 510), buttonFace, 40);
}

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

// A working directory with the settings (windowed) and the two pictures, and a config folder
// whose user-dirs.dirs puts the pictures folder at <dir>/Pictures.
inline std::filesystem::path workDirectory(const std::string& name) {
    const std::filesystem::path dir = artifactDir() / name;
    std::filesystem::create_directories(dir / "config");
    std::ofstream(dir / "QuilloConfig.cfg") << "0";
    std::ofstream(dir / "config" / "user-dirs.dirs")
        << "XDG_PICTURES_DIR=\"" << (dir / "Pictures").string() << "\"\n";
    for (const char* picture : {"cursor.bmp", "config.sys"})
        std::filesystem::copy_file(std::filesystem::path(PICTURE_DIR) / picture, dir / picture,
                                   std::filesystem::copy_options::overwrite_existing);
    return dir;
}

// The environment of a copy run in `dir`: its pictures go to <dir>/Pictures.
inline std::vector<std::string> peerEnvironment(const std::filesystem::path& dir) {
    return {"XDG_CONFIG_HOME=" + (dir / "config").string()};
}

// Holds the button down and drags from one point to another in small steps, as a hand does.
inline void stroke(const Display& display, const Window& window, int x0, int y0, int x1, int y1) {
    window.moveMouse(x0, y0);
    display.mouseDown();
    const int steps = 40;
    for (int i = 0; i <= steps; ++i) {
        window.moveMouse(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
        std::this_thread::sleep_for(10ms);
    }
    display.mouseUp();
}

// Presses at (x, y) and holds until the screen shows `next`, then lets go.
// The last look is kept as <name>.png.
inline bool pressUntil(const Display& display, const Window& window, int x, int y,
                const std::function<bool(const Screenshot&)>& next, const std::string& name) {
    window.moveMouse(x, y);
    display.mouseDown();
    const auto shot = window.captureUntil(next, 10s);
    display.mouseUp();
    if (shot) shot->savePng(artifactDir() / (name + ".png"));
    return shot && next(*shot);
}

}  // namespace twopeers

// What the two-copy tests share: looking at the screens of the real program, preparing a
// working directory per copy, and bringing two copies to the shared canvas.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "harness.h"
#include "quillo_screens.h"

namespace twopeers {

using namespace e2e;

// How the screens look: the one set of checks every test that drives whole copies shares.
using namespace e2e::screens;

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

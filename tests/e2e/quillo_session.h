// What the fault and bad-file tests need to drive the real program through its screens: its
// working folder, how each screen looks, getting to the menu, hosting and joining.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "harness.h"

namespace session {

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

// "Client disconnected" alone on a black canvas.
inline bool endingShown(const Screenshot& shot) {
    return shot.pixel(75, 550) == black && shot.pixel(400, 250) == black &&
           shot.count(100, 260, 700, 340, green, 40) > 200;
}

// A working folder of its own under the test's artifacts, with the settings file (windowed)
// and both pictures, as the build writes them.
inline std::filesystem::path workDirectory(const std::string& name) {
    const std::filesystem::path dir = artifactDir() / name;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "QuilloConfig.cfg") << "0";
    for (const char* picture : {"cursor.bmp", "config.sys"})
        std::filesystem::copy_file(std::filesystem::path(PICTURE_DIR) / picture, dir / picture,
                                   std::filesystem::copy_options::overwrite_existing);
    return dir;
}

// Presses at (x, y) and holds until the screen shows `next`, then lets go.
inline bool pressUntil(const Display& display, const Window& window, int x, int y,
                       const std::function<bool(const Screenshot&)>& next) {
    window.moveMouse(x, y);
    display.mouseDown();
    const auto shot = window.captureUntil(next, 10s);
    display.mouseUp();
    return shot && next(*shot);
}

// The program's window once its menu shows (Escape hurries the splash); nullopt otherwise.
inline std::optional<Window> toMenu(Program& program) {
    const auto window = program.findWindow(20s);
    if (!window) return std::nullopt;
    window->sendKey("Escape");
    const auto menu = window->captureUntil(menuShown, 20s);
    if (!menu || !menuShown(*menu)) return std::nullopt;
    return window;
}

// From the menu: "Server", until the waiting text shows.
inline bool host(const Display& display, const Window& window) {
    return pressUntil(display, window, 400, 125, waitingTextShown);
}

// From the menu: "Client", then 127.0.0.1 typed at the prompt.
inline bool join(const Display& display, const Window& window) {
    if (!pressUntil(display, window, 400, 185, promptShown)) return false;
    return display.type("127.0.0.1") && display.key("Return");
}

inline bool canvasUp(const Window& window) {
    const auto shot = window.captureUntil(canvasShown, 10s);
    return shot && canvasShown(*shot);
}

// Seconds from `since` until the window shows the ending screen (at most `timeout`); -1 when
// it did not.
inline double secondsUntilEnding(const Window& window, std::chrono::steady_clock::time_point since,
                                 Duration timeout) {
    const auto shot = window.captureUntil(endingShown, timeout);
    if (!shot || !endingShown(*shot)) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace session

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
#include "quillo_screens.h"

namespace session {

using namespace e2e;

// How the screens look: the one set of checks every test that drives whole copies shares.
using namespace e2e::screens;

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

// What the bad-file tests need to drive the real program through its screens: its working
// folder, how each screen looks, and getting to the menu.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "harness.h"
#include "linked_pair.h"
#include "quillo_screens.h"

namespace session {

using namespace e2e;

// How the screens look: the one set of checks every test that drives whole copies shares.
using namespace e2e::screens;

// A working folder of its own under the test's artifacts, with the settings file (windowed)
// and both pictures, as the build writes them.
inline std::filesystem::path workDirectory(const std::string& name) {
    return workFolder(Copy{name, {}, false, PICTURE_DIR});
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

}  // namespace session

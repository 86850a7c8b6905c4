// What the drawing-port window tests share: work directories with the pictures, the screens as
// screenshots tell them apart, and two copies of the program linked over loopback.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "harness.h"
#include "quillo_screens.h"

namespace e2e {

// How the screens look: the one set of checks every test that drives whole copies shares.
using namespace screens;

// A fresh working directory in artifactDir(): windowed settings and the two pictures.
inline std::filesystem::path workDirectory(const std::string& name) {
    const std::filesystem::path dir = artifactDir() / name;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "QuilloConfig.cfg") << "0";
    for (const char* picture : {"cursor.bmp", "config.sys"})
        std::filesystem::copy_file(std::filesystem::path(PICTURE_DIR) / picture, dir / picture,
                                   std::filesystem::copy_options::overwrite_existing);
    return dir;
}

// Whether the window comes to show what `shown` looks for within `timeout`.
inline bool comesToShow(const Window& window, const std::function<bool(const Screenshot&)>& shown,
                        Duration timeout = 10s) {
    const auto shot = window.captureUntil(shown, timeout);
    return shot && shown(*shot);
}

// The program on a display, past the splash (Escape hurries it) and showing the menu.
struct ProgramAtMenu {
    std::unique_ptr<Program> program;
    std::optional<Window> window;
    bool ok() const { return window.has_value(); }
};
inline ProgramAtMenu startAtMenu(const Display& display, const std::string& name) {
    ProgramAtMenu at;
    at.program = std::make_unique<Program>(display, std::vector<std::string>{QUILLO_PATH},
                                           workDirectory(name), std::vector<std::string>{}, name);
    at.window = at.program->findWindow();
    if (!at.window) return at;
    at.window->sendKey("Escape");
    if (!comesToShow(*at.window, menuShown, 20s)) at.window.reset();
    return at;
}

// Two copies on two displays, the first hosting and the second joining 127.0.0.1, both on the
// shared canvas. Check ok(); the caller holds the drawing port's turn.
struct LinkedPeers {
    Display hostDisplay{800, 600};
    Display joinDisplay{800, 600};
    ProgramAtMenu host;
    ProgramAtMenu join;
    std::string failure;
    bool ok() const { return failure.empty(); }

    LinkedPeers() {
        if (!hostDisplay.ok() || !joinDisplay.ok()) {
            failure = "no display: " + hostDisplay.error() + joinDisplay.error();
            return;
        }
        host = startAtMenu(hostDisplay, "host");
        join = startAtMenu(joinDisplay, "join");
        if (!host.ok() || !join.ok()) {
            failure = "no menu\n" + host.program->report() + join.program->report();
            return;
        }
        if (!pressUntil(hostDisplay, *host.window, 400, 125, waitingTextShown)) {
            failure = "the host does not wait (is port 46697 held?)\n" + host.program->report();
            return;
        }
        if (!pressUntil(joinDisplay, *join.window, 400, 185, promptShown)) {
            failure = "no prompt\n" + join.program->report();
            return;
        }
        joinDisplay.type("127.0.0.1");
        joinDisplay.key("Return");
        if (!comesToShow(*host.window, canvasShown) || !comesToShow(*join.window, canvasShown)) {
            failure = "not linked\n" + host.program->report() + join.program->report();
        }
    }
};

}  // namespace e2e

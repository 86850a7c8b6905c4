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

namespace e2e {

inline const Pixel kButtonFace{199, 199, 199};
inline const Pixel kHoverFace{160, 160, 0};
inline const Pixel kGreenText{100, 200, 150};  // headings, separators, texts
inline const Pixel kConsoleGrey{192, 192, 192};

inline bool menuShown(const Screenshot& shot) {
    for (int top : {100, 160, 220, 280}) {
        const Pixel face = shot.pixel(301, top + 3);
        if (!near(face, kButtonFace) && !near(face, kHoverFace)) return false;
        if (shot.pixel(299, top + 3) != Pixel{}) return false;
    }
    return true;
}

inline bool waitingTextShown(const Screenshot& shot) {
    return !menuShown(shot) && shot.count(100, 250, 700, 350, kGreenText, 30) > 100;
}

inline bool promptShown(const Screenshot& shot) {
    return !menuShown(shot) && shot.count(0, 0, 100, 24, kConsoleGrey, 40) > 10;
}

// The two panes with their separators, the palette and the buttons.
inline bool canvasShown(const Screenshot& shot) {
    return near(shot.pixel(400, 250), kGreenText) && near(shot.pixel(200, 500), kGreenText) &&
           shot.pixel(25, 550) == Pixel{255, 255, 255} && shot.pixel(75, 550) == Pixel{255, 0, 0} &&
           near(shot.pixel(790, 510), kButtonFace, 40);
}

inline bool endingShown(const Screenshot& shot) {
    return shot.pixel(75, 550) == Pixel{} && shot.pixel(400, 250) == Pixel{} &&
           shot.count(100, 260, 700, 340, kGreenText, 40) > 200;
}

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

// Presses at (x, y) and holds until the screen shows `next`, then lets go.
inline bool pressUntil(const Display& display, const Window& window, int x, int y,
                       const std::function<bool(const Screenshot&)>& next) {
    window.moveMouse(x, y);
    display.mouseDown();
    const auto shot = window.captureUntil(next, 10s);
    display.mouseUp();
    return shot && next(*shot);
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

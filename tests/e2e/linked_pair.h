// Copies of the real program as the end-to-end tests start them, each on a display of its own,
// and the linked pair: two copies, the host pressing "Server" and the joiner "Client" and typing
// 127.0.0.1 (or another address), brought to the shared canvas step by step. A copy is the Linux
// build or the Windows build under Wine (which takes keys only into the window that has the focus).
// The steps check with gtest assertions (wrap them in ASSERT_NO_FATAL_FAILURE), and host or join
// only in a network namespace of the test's own (support/own_network.h).
//
//   SKIP_WITHOUT_OWN_NETWORK();
//   LinkedPair pair(linuxCopy("host"), linuxCopy("join"));
//   ASSERT_NO_FATAL_FAILURE(pair.link());   // or showWindows(), toMenus(), hostWaits() first
//   stroke(pair.host(), 100, 150, 300, 150);
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "harness.h"
#include "quillo_screens.h"
#include "support/own_network.h"

namespace e2e {

using namespace screens;

// A copy to start.
struct Copy {
    std::string name;           // "host" or "join": names its folder, logs and screenshots
    std::filesystem::path exe;  // the Linux program, or the Windows build's quillo.exe
    bool underWine = false;     // the Windows build
    // The folder of cursor.bmp and config.sys, copied with the windowed settings file into the
    // working folder; empty: the copy starts in an empty folder.
    std::filesystem::path pictures = {};
    std::vector<std::string> environment = {};  // extra entries, "NAME=VALUE"
    // A command the program is started through, its arguments before the program's own (a
    // Linux copy only): for instance unshare and a shell that mounts a folder first.
    std::vector<std::string> startedThrough = {};
};

#if defined(QUILLO_PATH) && defined(PICTURE_DIR)
// This build's program, with the pictures and windowed settings.
inline Copy linuxCopy(const std::string& name) {
    return Copy{name, QUILLO_PATH, false, PICTURE_DIR};
}
#endif

// Where a Linux copy saves its pictures: the config folder it is given says so.
inline std::filesystem::path picturesFolder(const Copy& copy) {
    return artifactDir() / copy.name / "Pictures";
}

// The copy's working folder in artifactDir(), laid out as `copy` says; for the Windows build
// with the executable and its fonts folder beside it, as the zip lays them out.
inline std::filesystem::path workFolder(const Copy& copy) {
    namespace fs = std::filesystem;
    const fs::path dir = artifactDir() / copy.name;
    fs::create_directories(dir);
    if (!copy.pictures.empty()) {
        std::ofstream(dir / "QuilloConfig.cfg") << "0";
        for (const char* picture : {"cursor.bmp", "config.sys"})
            fs::copy_file(copy.pictures / picture, dir / picture,
                          fs::copy_options::overwrite_existing);
    }
    if (copy.underWine) {
        fs::copy_file(copy.exe, dir / "quillo.exe", fs::copy_options::overwrite_existing);
        fs::copy(copy.exe.parent_path() / "fonts", dir / "fonts",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    return dir;
}

// Whether the window comes to show what `shown` looks for within `timeout`.
inline bool comesToShow(const Window& window, const std::function<bool(const Screenshot&)>& shown,
                        Duration timeout = 10s) {
    const auto shot = window.captureUntil(shown, timeout);
    return shot && shown(*shot);
}

// A started copy: its display, program and window. The screens are looked at only once they
// show a finished frame: a window under Wine (and, more rarely, a Linux one next to it) now and
// then presents an all-black canvas for a moment.
class Running {
public:
    explicit Running(const Copy& copy, int width = 800, int height = 600,
                     CoreFonts fonts = CoreFonts::Installed)
        : copy_(copy), display_(width, height, 24, fonts),
          wineSession_(copy.underWine && startWineSession(display_)),
          program_(display_, argv(copy), workFolder(copy), environment(copy), copy.name) {}

    // A Windows copy takes its Wine session down with it, so the next starts on its own display.
    ~Running() {
        program_.kill();
        if (wineSession_) runCommand({"wineserver", "-k"}, {}, 20s);
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    const Display& display() const { return display_; }
    // The copy's display goes away under it.
    void endDisplay() { display_.end(); }
    Program& program() { return program_; }
    bool underWine() const { return copy_.underWine; }
    const std::optional<Window>& window() const { return window_; }
    std::filesystem::path folder() const { return artifactDir() / copy_.name; }
    std::filesystem::path picturesFolder() const { return e2e::picturesFolder(copy_); }

    // Keys for the program's window: Wine takes them only into the window that has the focus,
    // which with no window manager nobody gives it but us.
    bool key(const std::string& keys) const {
        if (!copy_.underWine) return window_->sendKey(keys);
        return focus(*window_) && display_.key(keys);
    }
    bool type(const std::string& text) const {
        if (copy_.underWine && !focus(*window_)) return false;
        return display_.type(text);
    }
    bool focus(const Window& window) const {
        return display_.run({"xdotool", "windowfocus", "--sync", std::to_string(window.id())}).ok();
    }

    // The program's window is up (Wine takes longer to start).
    void showWindow() {
        ASSERT_TRUE(display_.ok()) << display_.error();
        window_ = program_.findWindow(copy_.underWine ? 60s : 20s);
        ASSERT_TRUE(window_.has_value()) << program_.report();
    }
    // From the splash to the main menu: Escape hurries the splash.
    void toMenu() {
        if (!window_) {
            ASSERT_NO_FATAL_FAILURE(showWindow());
        }
        ASSERT_TRUE(key("Escape"));
        ASSERT_TRUE(comesToShow(*window_, menuShown, 30s)) << program_.report();
    }
    // From the menu: "Server", held until the waiting text shows.
    void hosts() {
        ASSERT_NO_FATAL_FAILURE(expectOwnNetwork());
        ASSERT_TRUE(pressUntil(400, 125, waitingTextShown, copy_.name + "-waiting"))
            << (display_.findWindowsTitled("Error", 1s).empty()
                    ? program_.report()
                    : "an error box: is port 46697 held by another program?");
    }
    // From the menu: "Client", then the host's address typed at the prompt and Return.
    void joins(const std::string& address = "127.0.0.1") {
        ASSERT_NO_FATAL_FAILURE(expectOwnNetwork());
        ASSERT_TRUE(pressUntil(400, 185, promptShown, copy_.name + "-prompt")) << program_.report();
        ASSERT_TRUE(type(address));
        ASSERT_TRUE(key("Return"));
    }
    void toCanvas() { ASSERT_TRUE(comesToShow(*window_, canvasShown, 20s)) << program_.report(); }

    // Presses at (x, y) and holds until the screen shows `next`, then lets go.
    // The last look is kept as <name>.png.
    bool pressUntil(int x, int y, const std::function<bool(const Screenshot&)>& next,
                    const std::string& name, Duration timeout = 10s) const {
        window_->moveMouse(x, y);
        display_.mouseDown();
        const auto shot = window_->captureUntil(next, timeout);
        display_.mouseUp();
        if (shot) shot->savePng(artifactDir() / (name + ".png"));
        return shot && next(*shot);
    }

private:
    // The drawing port is taken only where no real copy on the machine can meet it.
    static void expectOwnNetwork() {
        ASSERT_EQ(testsupport::whyNoOwnNetwork(), "")
            << "the test should have skipped (SKIP_WITHOUT_OWN_NETWORK)";
    }
    // Starts Wine's session (its services and desktop) on this display before the program, so
    // the program's window is up within the kit's one second; a session left from elsewhere
    // would put the desktop on another display.
    static bool startWineSession(const Display& display) {
        runCommand({"wineserver", "-k"}, {}, 20s);
        return display.run({"wine", "cmd", "/c", "exit"}, 120s).ok();
    }
    static std::vector<std::string> argv(const Copy& copy) {
        if (copy.underWine) return {"wine", "quillo.exe"};
        std::vector<std::string> argv = copy.startedThrough;
        argv.push_back(copy.exe.string());
        return argv;
    }
    // A Linux copy saves its pictures in its own folder: a config folder beside the working
    // folder names it in user-dirs.dirs. Wine keeps the folders of its prefix.
    static std::vector<std::string> environment(const Copy& copy) {
        std::vector<std::string> entries = copy.environment;
        if (copy.underWine) return entries;
        const std::filesystem::path config = artifactDir() / (copy.name + "-config");
        std::filesystem::create_directories(config);
        std::ofstream(config / "user-dirs.dirs")
            << "XDG_PICTURES_DIR=\"" << e2e::picturesFolder(copy).string() << "\"\n";
        entries.push_back("XDG_CONFIG_HOME=" + config.string());
        return entries;
    }

    Copy copy_;
    Display display_;
    bool wineSession_;
    Program program_;
    std::optional<Window> window_;
};

// Two copies linked as two people link them, each step taken once: a step takes the ones
// before it that were not taken yet. The joiner types `joinAddress` at the prompt.
class LinkedPair {
public:
    LinkedPair(const Copy& host, const Copy& join, std::string joinAddress = "127.0.0.1")
        : host_(host), join_(join), joinAddress_(std::move(joinAddress)) {}

    Running& host() { return host_; }
    Running& join() { return join_; }

    // Both windows up, still on the splash.
    void showWindows() { reach(Step::Windows); }
    void toMenus() { reach(Step::Menus); }
    void hostWaits() { reach(Step::HostWaits); }
    // Both on the shared canvas; the host's is kept as host-linked.png.
    void link() { reach(Step::Linked); }

private:
    enum class Step { Started, Windows, Menus, HostWaits, Linked };

    void reach(Step step) {
        while (reached_ < step) {
            const Step next = Step(int(reached_) + 1);
            ASSERT_NO_FATAL_FAILURE(take(next));
            reached_ = next;
        }
    }
    void take(Step step) {
        switch (step) {
            case Step::Started: break;
            case Step::Windows:
                ASSERT_NO_FATAL_FAILURE(host_.showWindow());
                ASSERT_NO_FATAL_FAILURE(join_.showWindow());
                break;
            case Step::Menus:
                ASSERT_NO_FATAL_FAILURE(host_.toMenu());
                ASSERT_NO_FATAL_FAILURE(join_.toMenu());
                break;
            case Step::HostWaits: ASSERT_NO_FATAL_FAILURE(host_.hosts()); break;
            case Step::Linked:
                ASSERT_NO_FATAL_FAILURE(join_.joins(joinAddress_));
                ASSERT_NO_FATAL_FAILURE(host_.toCanvas());
                ASSERT_NO_FATAL_FAILURE(join_.toCanvas());
                if (const auto shot = host_.window()->capture())
                    shot->savePng(artifactDir() / "host-linked.png");
                break;
        }
    }

    Running host_;
    Running join_;
    std::string joinAddress_;
    Step reached_ = Step::Started;
};

// Holds the button down and drags from one point to another in small steps, as a hand does.
inline void stroke(const Running& side, int x0, int y0, int x1, int y1) {
    side.window()->moveMouse(x0, y0);
    side.display().mouseDown();
    const int steps = 40;
    // From the first step on: a move to where the pointer is (xdotool's --sync) waits for a
    // motion that never comes, for the whole of the command's time-out.
    for (int i = 1; i <= steps; ++i) {
        side.window()->moveMouse(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
        std::this_thread::sleep_for(10ms);
    }
    side.display().mouseUp();
}

// A stroke on one side seen in the other's friend pane.
inline void drawAndSee(Running& from, Running& to) {
    stroke(from, 100, 150, 300, 150);
    from.window()->moveMouse(350, 450);
    const auto shot = to.window()->captureUntil(
        [](const Screenshot& s) { return s.count(500, 145, 702, 156, white) > 60; }, 10s);
    ASSERT_TRUE(shot.has_value());
    EXPECT_GT(shot->count(500, 145, 702, 156, white), 60);
}

// A short click on "Exit".
inline void pressExit(Running& side) {
    side.window()->moveMouse(750, 550);
    side.display().mouseDown();
    std::this_thread::sleep_for(200ms);
    side.display().mouseUp();
}

// The window's own close button, and "Yes" (Return) to the question it asks.
inline void closeTheWindow(Running& side) {
    ASSERT_TRUE(side.window()->close());
    std::optional<Window> question;
    for (int tries = 0; tries < 100 && !question; ++tries) {
        for (const Window& w : side.display().findWindowsTitled("Quillo", 0ms))
            if (w.id() != side.window()->id()) question = w;
        if (!question) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(question.has_value()) << side.program().report();
    ASSERT_TRUE(question->sendKey("Return"));
}

}  // namespace e2e

// Clicks shorter than a frame (xdotool click: the press and the release back to back, as a
// touchpad tap or a remote desktop gives them) on every button of the main menu and of the
// options dialog, in a real window: each must work every time, whichever button the frame
// tests first.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "harness.h"

using namespace e2e;

namespace {

const Pixel buttonFace{199, 199, 199};
const Pixel hoverFace{160, 160, 0};
const Pixel titleGreen{100, 200, 150};
const Pixel white{255, 255, 255};

constexpr int kTries = 8;
constexpr auto kReaction = 3s;

bool menuShown(const Screenshot& shot) {
    for (int top : {100, 160, 220, 280}) {
        const Pixel face = shot.pixel(301, top + 3);
        if (!near(face, buttonFace) && !near(face, hoverFace)) return false;
        if (shot.pixel(299, top + 3) != Pixel{}) return false;
    }
    return shot.count(200, 10, 600, 95, titleGreen, 30) > 100;
}

bool dialogShown(const Screenshot& shot) {
    return shot.pixel(200, 330) == white && shot.count(200, 300, 601, 361, white) > 400 &&
           shot.pixel(301, 103) == Pixel{};
}

std::filesystem::path workDirectory() {
    const std::filesystem::path dir = artifactDir() / "work";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "QuilloConfig.cfg") << "0";
    return dir;
}

std::string settingsIn(const std::filesystem::path& dir) {
    std::ifstream stored(dir / "QuilloConfig.cfg");
    return std::string(std::istreambuf_iterator<char>(stored), {});
}

// The menu of a fresh shell, up and shown; nullopt (with a failure) when it did not come.
struct Shell {
    std::unique_ptr<Program> program;
    std::optional<Window> window;
};
Shell startShell(const Display& display, const std::filesystem::path& dir, int run) {
    Shell shell;
    shell.program =
        std::make_unique<Program>(display, std::vector<std::string>{SHELL_DEMO_PATH}, dir,
                                  std::vector<std::string>{}, "shell" + std::to_string(run));
    if (!shell.program->waitForLine("menu").has_value()) return shell;
    shell.window = shell.program->findWindow();
    if (shell.window && !shell.window->captureUntil(menuShown).has_value()) shell.window.reset();
    return shell;
}

// A click at (x, y) of the window with no time between press and release. The pointer comes
// from elsewhere (xdotool's synchronous move waits for a motion, which a pointer already there
// would not make).
bool tapAt(const Display& display, const Window& window, int x, int y) {
    return window.moveMouse(x + 7, y + 3) && window.moveMouse(x, y) && display.click();
}

TEST(ShortClicks, EveryMenuButtonTakesATap) {
    Display display(800, 600);
    ASSERT_TRUE(display.ok()) << display.error();
    const std::filesystem::path dir = workDirectory();
    struct Case {
        const char* button;
        int y;
        const char* line;  // what the shell writes when the button worked; null: it ends
    };
    const Case cases[] = {
        {"Server", 125, "choice 1"},
        {"Client", 185, "choice 2"},
        {"Exit", 305, nullptr},
    };
    int run = 0;
    for (const Case& c : cases) {
        int worked = 0;
        for (int attempt = 0; attempt < kTries; ++attempt, ++run) {
            Shell shell = startShell(display, dir, run);
            ASSERT_TRUE(shell.window.has_value()) << shell.program->report();
            ASSERT_TRUE(tapAt(display, *shell.window, 400, c.y));
            bool ok = false;
            if (c.line != nullptr) {
                ok = shell.program->waitForLine(c.line, kReaction).has_value();
            } else {
                ok = shell.program->waitForExit(kReaction) == exitedWith(0) &&
                     shell.program->stdoutText().find("choice") == std::string::npos;
            }
            if (ok) ++worked;
            // Gone before the next one starts, so its window is not taken for the next one's.
            EXPECT_TRUE(shell.program->waitForExit(5s).has_value() ||
                        (shell.program->kill(), shell.program->waitForExit(5s).has_value()));
        }
        std::printf("menu \"%s\": a tap worked %d of %d times\n", c.button, worked, kTries);
        EXPECT_EQ(worked, kTries) << c.button;
    }
}

TEST(ShortClicks, OptionsAndTheDialogsButtonsTakeATap) {
    Display display(800, 600);
    ASSERT_TRUE(display.ok()) << display.error();
    const std::filesystem::path dir = workDirectory();
    Shell shell = startShell(display, dir, 0);
    ASSERT_TRUE(shell.window.has_value()) << shell.program->report();
    const Window& window = *shell.window;

    int opened = 0, cancelled = 0, confirmed = 0;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        ASSERT_TRUE(tapAt(display, window, 400, 245));  // "Options"
        const auto dialog = window.captureUntil(dialogShown, kReaction);
        if (!dialog || !dialogShown(*dialog)) continue;
        ++opened;
        // Every other time "Cancel", which keeps the file as it is, else "OK", which writes
        // the mode (0, windowed) over it.
        const bool cancel = attempt % 2 == 0;
        std::ofstream(dir / "QuilloConfig.cfg") << "untouched";
        ASSERT_TRUE(tapAt(display, window, cancel ? 425 : 335, 510));
        const auto menu = window.captureUntil(menuShown, kReaction);
        if (!menu || !menuShown(*menu)) {
            // Leave the dialog with a held click, so the next attempt starts from the menu.
            window.moveMouse(425, 510);
            display.mouseDown();
            window.captureUntil(menuShown, kReaction);
            display.mouseUp();
            continue;
        }
        if (settingsIn(dir) == (cancel ? "untouched" : "0")) ++(cancel ? cancelled : confirmed);
    }
    std::printf("\"Options\": a tap opened the dialog %d of %d times\n", opened, kTries);
    std::printf("\"Cancel\": a tap closed it %d of %d times\n", cancelled, kTries / 2);
    std::printf("\"OK\": a tap stored the mode and closed it %d of %d times\n", confirmed,
                kTries / 2);
    EXPECT_EQ(opened, kTries);
    EXPECT_EQ(cancelled, kTries / 2);
    EXPECT_EQ(confirmed, kTries / 2);
}

}  // namespace

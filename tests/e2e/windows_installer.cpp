// The Windows installer's round trip under Wine, once per install mode (the current user's, and
// all users'), each on a fresh Wine prefix: a silent install; its files, its Start menu
// shortcut and its "Apps and features" key; Quillo started from the shortcut shows its splash,
// then its menu, with no console window but its own, and keeps its settings in the user's
// folder and nothing new in the install folder; a silent uninstall (the uninstaller
// returns at once and finishes from a copy of itself, so its results are waited for), after
// which nothing of the program is left. Each step's time is printed.
//
// Run by scripts/test-windows.sh, which names the installer in QUILLO_WINDOWS_INSTALLER; with
// none the tests skip. Under a 64-bit-only Wine a 32-bit installer ends with status 0 having
// installed nothing, so only results count here, never a status alone.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "quillo_screens.h"

using namespace e2e;
using e2e::screens::menuShown;
using e2e::screens::splashPictureShown;
namespace fs = std::filesystem;

namespace {

std::optional<fs::path> installer() {
    const char* path = std::getenv("QUILLO_WINDOWS_INSTALLER");
    if (path == nullptr || *path == '\0') return std::nullopt;
    return fs::path(path);
}

// Says how long each step took.
class Steps {
public:
    explicit Steps(std::string mode) : mode_(std::move(mode)) {}
    void done(const char* step) {
        const auto now = std::chrono::steady_clock::now();
        std::printf("windows-installer: %s: %s in %.1f s\n", mode_.c_str(), step,
                    std::chrono::duration<double>(now - last_).count());
        std::fflush(stdout);
        last_ = now;
    }

private:
    std::string mode_;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// Asks `done` again and again, for at most `timeout`.
bool waitFor(const std::function<bool()>& done, Duration timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(250ms);
    }
    return true;
}

std::set<fs::path> filesUnder(const fs::path& folder) {
    std::set<fs::path> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        files.insert(fs::relative(it->path(), folder));
    return files;
}

struct Mode {
    const char* name;
    const char* option;  // on the installer's and the uninstaller's command line
    const char* hive;    // where the uninstall key is
    bool forAllUsers;
};

class WindowsInstaller : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        if (!installer()) GTEST_SKIP() << "no installer named in QUILLO_WINDOWS_INSTALLER";
        ASSERT_TRUE(display_.ok()) << display_.error();
    }
    void TearDown() override { wine({"wineserver", "-k"}, 20s); }

    // A command with this test's own Wine prefix, on its display.
    CommandResult wine(const std::vector<std::string>& argv, Duration timeout = 60s) const {
        return runCommand(argv, environment(), timeout);
    }
    std::vector<std::string> environment() const {
        return {"WINEPREFIX=" + prefix_.string(), "WINEARCH=win64", "WINEDEBUG=-all",
                "WINEDLLOVERRIDES=mscoree,mshtml=", "DISPLAY=" + display_.name()};
    }
    fs::path driveC() const { return prefix_ / "drive_c"; }
    // Wine's folder of the user this runs as (the one that is not Public).
    fs::path userFolder() const {
        for (const auto& entry : fs::directory_iterator(driveC() / "users"))
            if (entry.path().filename() != "Public") return entry.path();
        return {};
    }
    // A path under drive_c as Windows names it.
    std::string windowsPath(const fs::path& path) const {
        std::string text = "C:\\" + fs::relative(path, driveC()).string();
        for (char& c : text)
            if (c == '/') c = '\\';
        return text;
    }

    Display display_{800, 600};
    fs::path prefix_ = artifactDir() / "wine-prefix";
};

TEST_P(WindowsInstaller, InstallsStartsFromItsShortcutAndUninstallsLeavingNothing) {
    const Mode mode = GetParam();
    Steps steps(mode.name);
    ASSERT_TRUE(wine({"wineboot", "--init"}, 180s).ok());
    steps.done("fresh Wine prefix");

    const fs::path user = userFolder();
    ASSERT_FALSE(user.empty());
    const fs::path folder = mode.forAllUsers ? driveC() / "Program Files/Quillo"
                                             : user / "AppData/Local/Programs/Quillo";
    const fs::path startMenu = mode.forAllUsers ? driveC() / "ProgramData/Microsoft/Windows"
                                                : user / "AppData/Roaming/Microsoft/Windows";
    const fs::path shortcut = startMenu / "Start Menu/Programs/Quillo.lnk";
    const std::string key = std::string(mode.hive) +
                            "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillo";

    // The install. Wine may hand back before the installer has finished: its results count.
    const CommandResult install = wine({"wine", installer()->string(), "/S", mode.option}, 120s);
    ASSERT_TRUE(install.status.has_value()) << "the installer did not end";
    const std::vector<std::string> files = {
        "quillo.exe",       "quillo-launcher.exe", "config.sys", "cursor.bmp",   "quillo-icon.bmp",
        "fonts/fonts.conf", "LICENSE.txt",         "README.txt", "Uninstall.exe"};
    const bool installed = waitFor(
        [&] {
            for (const std::string& file : files)
                if (!fs::is_regular_file(folder / file)) return false;
            return fs::is_regular_file(shortcut) && wine({"wine", "reg", "query", key}).ok();
        },
        60s);
    for (const std::string& file : files) EXPECT_TRUE(fs::is_regular_file(folder / file)) << file;
    EXPECT_TRUE(fs::is_regular_file(shortcut)) << shortcut;
    const CommandResult entry = wine({"wine", "reg", "query", key});
    ASSERT_TRUE(installed) << "not installed in " << folder << "\n" << entry.output;
    for (const std::string& value :
         {std::string("DisplayName    REG_SZ    Quillo"),
          std::string("DisplayVersion    REG_SZ    " QUILLO_VERSION),
          std::string("UninstallString    REG_SZ    \"" + windowsPath(folder / "Uninstall.exe") +
                      "\" " + mode.option)})
        EXPECT_NE(entry.output.find(value), std::string::npos) << value << "\n" << entry.output;
    // The other mode's places stay empty.
    const std::string otherHive = std::string(mode.hive) == "HKCU" ? "HKLM" : "HKCU";
    EXPECT_FALSE(wine({"wine", "reg", "query", otherHive + key.substr(4)}).ok());
    const std::set<fs::path> installedFiles = filesUnder(folder);
    steps.done("silent install");

    // Started from the shortcut, as the Start menu starts it, in a Wine session on the display.
    ASSERT_TRUE(wine({"wine", "cmd", "/c", "exit"}, 120s).ok());
    Program start(display_, {"wine", "start", "/unix", shortcut.string()}, artifactDir(),
                  environment(), "start");
    const auto window = display_.findWindow("^Quillo$", 60s);
    ASSERT_TRUE(window.has_value()) << start.report();
    const auto splash = window->captureUntil(splashPictureShown, 30s);
    ASSERT_TRUE(splash.has_value());
    splash->savePng(artifactDir() / "splash.png");
    EXPECT_TRUE(splashPictureShown(*splash)) << "no splash picture";
    // Quillo's console opens over its window, as on Windows: the user brings the window to the
    // front, which with no window manager we do. Wine takes keys only into the window that has
    // the focus; Escape hurries the splash.
    const std::string id = std::to_string(window->id());
    ASSERT_TRUE(display_.run({"xdotool", "windowraise", id}).ok());
    ASSERT_TRUE(display_.run({"xdotool", "windowfocus", "--sync", id}).ok());
    ASSERT_TRUE(display_.key("Escape"));
    const auto menu = window->captureUntil(menuShown, 30s);
    ASSERT_TRUE(menu.has_value());
    menu->savePng(artifactDir() / "menu.png");
    EXPECT_TRUE(menuShown(*menu)) << "no menu";
    steps.done("started from the shortcut: splash, then menu");

    // Quillo's own console, and no other: none of the launcher's, of cmd or of start.
    EXPECT_EQ(display_.findWindowsTitled(windowsPath(folder / "quillo.exe"), 5s).size(), 1u);
    const CommandResult others =
        display_.run({"xdotool", "search", "--name", "launcher|cmd\\.exe|start\\.exe|conhost"});
    EXPECT_EQ(others.output, "") << "another console is open";

    // The settings file is in the user's own folder, the fontconfig cache too, and the install
    // folder holds only what the install put there.
    EXPECT_TRUE(fs::is_regular_file(user / "AppData/Roaming/Quillo/QuilloConfig.cfg"));
    EXPECT_FALSE(fs::is_empty(user / "AppData/Local/fontconfig/cache"));
    EXPECT_EQ(filesUnder(folder), installedFiles) << "Quillo wrote into its install folder";

    // Quillo and the Wine session end before the uninstall, which restarts Wine. (A press on
    // "Exit" here is not always taken: Wine at times routes it to the console window that the
    // menu was raised above.)
    ASSERT_TRUE(wine({"wineserver", "-k"}, 20s).ok());
    steps.done("Wine ended");

    // The uninstall: the uninstaller copies itself away, starts the copy and returns at once.
    const CommandResult uninstall =
        wine({"wine", (folder / "Uninstall.exe").string(), "/S", mode.option}, 120s);
    ASSERT_TRUE(uninstall.status.has_value()) << "the uninstaller did not end";
    const bool gone = waitFor(
        [&] {
            return !fs::exists(folder) && !fs::exists(shortcut) &&
                   !wine({"wine", "reg", "query", key}).ok();
        },
        60s);
    EXPECT_TRUE(gone);
    EXPECT_FALSE(fs::exists(folder)) << "left: " << folder;
    EXPECT_FALSE(fs::exists(shortcut)) << "left: " << shortcut;
    EXPECT_FALSE(wine({"wine", "reg", "query", key}).ok()) << "left: " << key;
    EXPECT_FALSE(
        wine({"wine", "reg", "query", std::string(mode.hive) + "\\Software\\Quillo"}).ok());
    // The user's settings may stay: they are theirs.
    steps.done("silent uninstall, nothing left");
}

INSTANTIATE_TEST_SUITE_P(Modes, WindowsInstaller,
                         ::testing::Values(Mode{"CurrentUser", "/CurrentUser", "HKCU", false},
                                           Mode{"AllUsers", "/AllUsers", "HKLM", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

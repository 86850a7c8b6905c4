// The installed program as a user gets it: `cmake --install` into a fresh prefix whose path
// holds spaces and shell characters, then
//   - two installed copies, each started from an empty folder, show the splash picture, carry
//     the icon on their window, link over loopback, and draw the friend's pointer image;
//   - the menu entry, launched as a desktop launches it (GLib's `gio launch`), starts Quillo in
//     the user's own folder and keeps the settings file there, not where it was launched from.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "harness.h"
#include "linked_pair.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

std::optional<std::string> fileText(const fs::path& path) {
    if (!fs::is_regular_file(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path emptyFolder(const std::string& name) {
    const fs::path folder = artifactDir() / name;
    fs::create_directories(folder);
    return folder;
}

// Installs this build into a new prefix under the test's artifacts; empty path on failure
// (with the failure recorded).
fs::path installPrefix() {
    const fs::path prefix = artifactDir() / "pre fix $HOME 'q' \"dq\" `echo x` (1) & more";
    const CommandResult install =
        runCommand({CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix.string()}, {}, 60s);
    if (!install.ok()) {
        ADD_FAILURE() << "cmake --install failed:\n" << install.output;
        return {};
    }
    return prefix;
}

TEST(InstalledProgram, PutsEveryFileWhereADesktopLooks) {
    const fs::path prefix = installPrefix();
    ASSERT_FALSE(prefix.empty());
    for (const char* file :
         {"bin/quillo", "share/quillo/config.sys", "share/quillo/cursor.bmp",
          "share/quillo/quillo-icon.bmp", "share/applications/quillo.desktop",
          "share/icons/hicolor/48x48/apps/quillo.png",
          "share/icons/hicolor/128x128/apps/quillo.png", "libexec/quillo/quillo-launcher"})
        EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
    const CommandResult valid = runCommand(
        {"desktop-file-validate", (prefix / "share/applications/quillo.desktop").string()});
    EXPECT_TRUE(valid.ok()) << valid.output;
}

TEST(InstalledProgram, StartedFromEmptyFoldersShowsItsSplashAndTheFriendsPointer) {
    SKIP_WITHOUT_OWN_NETWORK();
    const fs::path prefix = installPrefix();
    ASSERT_FALSE(prefix.empty());
    const fs::path quillo = prefix / "bin/quillo";

    // No pictures and no settings: each copy starts in an empty folder.
    LinkedPair pair(Copy{"host", quillo}, Copy{"join", quillo});
    ASSERT_NO_FATAL_FAILURE(pair.showWindows());
    Running& host = pair.host();
    const auto splash = host.window()->captureUntil(splashPictureShown, 10s);
    ASSERT_TRUE(splash.has_value());
    splash->savePng(artifactDir() / "host-splash.png");
    EXPECT_TRUE(splashPictureShown(*splash)) << "no splash picture\n" << host.program().report();

    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", host.window()->id());
    const CommandResult icon = host.display().run({"xprop", "-id", id, "_NET_WM_ICON"});
    EXPECT_NE(icon.output.find("Icon (64 x 64)"), std::string::npos) << icon.output;

    ASSERT_NO_FATAL_FAILURE(pair.link());

    // The friend's pointer at (350, 450) shows on the host as the pointer image at
    // (W / 2 + 350, 450); without the picture nothing at all is drawn there.
    pair.join().window()->moveMouse(350, 450);
    const auto pointed = host.window()->captureUntil(
        [](const Screenshot& shot) { return inkIn(shot, 750, 450, 761, 461) > 5; }, 10s);
    ASSERT_TRUE(pointed.has_value());
    pointed->savePng(artifactDir() / "host-friend-pointer.png");
    EXPECT_GT(inkIn(*pointed, 750, 450, 761, 461), 5) << "no friend pointer\n"
                                                      << host.program().report();

    // The settings file stays in the working folder, and nothing else was put there.
    EXPECT_EQ(fileText(host.folder() / "QuilloConfig.cfg"), "0");
    EXPECT_FALSE(fs::exists(host.folder() / "cursor.bmp"));
}

TEST(InstalledProgram, MenuEntryKeepsTheSettingsFileInTheUsersOwnFolder) {
    const fs::path prefix = installPrefix();
    ASSERT_FALSE(prefix.empty());
    const fs::path entry = prefix / "share/applications/quillo.desktop";

    struct Case {
        const char* what;
        std::string home;
        std::string dataHome;  // XDG_DATA_HOME as set ("" counts as unset)
        fs::path expectedFolder;
    };
    const fs::path users = artifactDir() / "users";
    const std::vector<Case> cases = {
        {"XDG_DATA_HOME set", (users / "ann").string(), (users / "ann/my data").string(),
         users / "ann/my data/quillo"},
        {"XDG_DATA_HOME unset", (users / "bob").string(), "", users / "bob/.local/share/quillo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(c.home);
        // Where the desktop happens to start programs.
        const fs::path desktopFolder = emptyFolder(std::string("desktop-") + c.what);
        Display display(800, 600);
        ASSERT_TRUE(display.ok()) << display.error();
        // gio leaves the program it starts in its own process group: the group is ended when
        // `launch` goes out of scope, so gio's end is not waited for here (that would end it).
        Program launch(display, {"gio", "launch", entry.string()}, desktopFolder,
                       {"HOME=" + c.home, "XDG_DATA_HOME=" + c.dataHome}, "gio");

        const auto window = display.findWindow("^Quillo$", 10s);
        ASSERT_TRUE(window.has_value()) << launch.report();
        const auto splash = window->captureUntil(splashPictureShown, 10s);
        ASSERT_TRUE(splash.has_value());
        EXPECT_TRUE(splashPictureShown(*splash)) << "no splash picture";
        EXPECT_EQ(fileText(c.expectedFolder / "QuilloConfig.cfg"), "0");
        EXPECT_FALSE(fs::exists(desktopFolder / "QuilloConfig.cfg"));
    }
}

}  // namespace

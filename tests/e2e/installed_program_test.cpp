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
#include <utility>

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

// The width and height a PNG file's header gives; nullopt when it is no PNG file.
std::optional<std::pair<int, int>> pngSize(const fs::path& path) {
    const auto bytes = fileText(path);
    if (!bytes || bytes->size() < 24 || bytes->compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        return std::nullopt;
    auto big32 = [&](std::size_t at) {
        int value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = value * 256 + static_cast<unsigned char>((*bytes)[at + i]);
        return value;
    };
    return std::pair{big32(16), big32(20)};
}

// The text between the first <tag...> and </tag> in `xml`; "" when there is none.
std::string element(const std::string& xml, const std::string& tag) {
    const std::size_t open = xml.find("<" + tag);
    if (open == std::string::npos) return "";
    const std::size_t start = xml.find('>', open);
    const std::size_t end = xml.find("</" + tag + ">", start);
    if (start == std::string::npos || end == std::string::npos) return "";
    return xml.substr(start + 1, end - start - 1);
}

TEST(InstalledProgram, PutsEveryFileWhereADesktopLooks) {
    const fs::path prefix = installPrefix();
    ASSERT_FALSE(prefix.empty());
    const std::string entry = "share/applications/org.quillo.Quillo.desktop";
    const std::string metainfo = "share/metainfo/org.quillo.Quillo.metainfo.xml";
    for (const std::string& file :
         {std::string("bin/quillo"), std::string("share/quillo/config.sys"),
          std::string("share/quillo/cursor.bmp"), std::string("share/quillo/quillo-icon.bmp"),
          entry, metainfo, std::string("share/icons/hicolor/scalable/apps/quillo.svg"),
          std::string("share/man/man1/quillo.1.gz"), std::string("share/doc/quillo/copyright"),
          std::string("libexec/quillo/quillo-launcher")})
        EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        EXPECT_EQ(pngSize(prefix / "share/icons/hicolor" / name / "apps/quillo.png"),
                  std::pair(size, size))
            << name;
    }
    const auto svg = fileText(prefix / "share/icons/hicolor/scalable/apps/quillo.svg");
    EXPECT_NE(svg.value_or("").find("<svg "), std::string::npos);

    const CommandResult desktopValid =
        runCommand({"desktop-file-validate", (prefix / entry).string()});
    EXPECT_TRUE(desktopValid.ok()) << desktopValid.output;
    const CommandResult metainfoValid =
        runCommand({"appstreamcli", "validate", "--no-net", (prefix / metainfo).string()}, {}, 30s);
    EXPECT_TRUE(metainfoValid.ok()) << metainfoValid.output;
    // Valid is not enough: an error, a warning or even an info is a fault here.
    for (const char* level : {"E: ", "W: ", "I: "})
        EXPECT_EQ(("\n" + metainfoValid.output).find(std::string("\n") + level), std::string::npos)
            << metainfoValid.output;

    // The metainfo names the menu entry that is installed, and the version that was built.
    const std::string xml = fileText(prefix / metainfo).value_or("");
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/applications" / element(xml, "launchable")))
        << element(xml, "launchable");
    EXPECT_NE(xml.find("<release version=\"" QUILLO_VERSION "\""), std::string::npos);
}

// The manual a user reads with man: the version that was built in its footer, and the pane's
// heading as the screen writes it, with its two spaces.
TEST(InstalledProgram, ManualShowsTheBuiltVersionAndTheScreensWords) {
    const fs::path prefix = installPrefix();
    ASSERT_FALSE(prefix.empty());
    const CommandResult page =
        runCommand({"man", "-l", (prefix / "share/man/man1/quillo.1.gz").string()},
                   {"MANWIDTH=80", "LC_ALL=C.UTF-8"}, 30s);
    ASSERT_TRUE(page.ok()) << page.output;
    EXPECT_EQ(page.output.find('@'), std::string::npos) << page.output;
    std::string footer = page.output.substr(0, page.output.find_last_not_of('\n') + 1);
    footer = footer.substr(footer.find_last_of('\n') + 1);
    EXPECT_EQ(footer.rfind("Quillo " QUILLO_VERSION " ", 0), 0u) << footer;
    EXPECT_NE(page.output.find("Your  friend"), std::string::npos) << page.output;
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
    const fs::path entry = prefix / "share/applications/org.quillo.Quillo.desktop";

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

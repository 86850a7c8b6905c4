// The Debian package as a user gets it, on a clean system that scripts/test-package.sh made
// and installed it on: Quillo, started there as a user from a fresh folder and from its
// launcher, shows its splash picture on an Xvfb of this machine and keeps its settings file
// where it should. The system's root is QUILLO_PACKAGE_ROOT; the user is QUILLO_PACKAGE_USER,
// whose home is /home/<user> in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "quillo_screens.h"

using namespace e2e;
using e2e::screens::splashPictureShown;
namespace fs = std::filesystem;

namespace {

struct CleanSystem {
    fs::path root;
    std::string user;
    std::string home() const { return "/home/" + user; }
};

CleanSystem cleanSystem() {
    const char* root = std::getenv("QUILLO_PACKAGE_ROOT");
    const char* user = std::getenv("QUILLO_PACKAGE_USER");
    return {root ? root : "", user ? user : ""};
}

// Runs `program` in the clean system as its user, in `folder` (a path inside it), with a
// user's plain environment: the system's own /proc and /dev, no variable of this machine's
// but the display.
std::vector<std::string> asTheUser(const CleanSystem& system, const std::string& folder,
                                   const std::string& program) {
    const std::string script =
        "mount -t proc proc \"$1/proc\" && mount --rbind /dev \"$1/dev\" && "
        "exec chroot --userspec=\"$2:$2\" \"$1\" env -i HOME=\"$3\" DISPLAY=\"$DISPLAY\" "
        "PATH=/usr/bin:/bin sh -c 'cd \"$1\" && exec \"$2\"' sh \"$4\" \"$5\"";
    return {"unshare",   "--mount",     "--propagation", "private", "--fork",
            "sh",        "-c",          script,          "sh",      system.root.string(),
            system.user, system.home(), folder,          program};
}

void expectSplash(const Display& display, Program& quillo, const std::string& shotName) {
    const auto window = display.findWindow("^Quillo$", 20s);
    ASSERT_TRUE(window.has_value()) << quillo.report();
    const auto splash = window->captureUntil(splashPictureShown, 15s);
    ASSERT_TRUE(splash.has_value()) << quillo.report();
    splash->savePng(artifactDir() / shotName);
    EXPECT_TRUE(splashPictureShown(*splash)) << "no splash picture\n" << quillo.report();
}

class InstalledPackage : public ::testing::Test {
protected:
    void SetUp() override {
        if (system_.root.empty() || system_.user.empty())
            GTEST_SKIP() << "QUILLO_PACKAGE_ROOT and QUILLO_PACKAGE_USER name no clean system";
    }
    fs::path inSystem(const std::string& path) const { return system_.root / path.substr(1); }
    CleanSystem system_ = cleanSystem();
};

TEST_F(InstalledPackage, StartedFromAFreshFolderShowsItsSplash) {
    const std::string folder = system_.home() + "/fresh";
    ASSERT_TRUE(fs::is_directory(inSystem(folder))) << "the script makes it, empty";
    ASSERT_TRUE(fs::is_empty(inSystem(folder)));
    Display display(800, 600);
    ASSERT_TRUE(display.ok()) << display.error();
    Program quillo(display, asTheUser(system_, folder, "quillo"), artifactDir(), {}, "quillo");
    ASSERT_NO_FATAL_FAILURE(expectSplash(display, quillo, "fresh-folder-splash.png"));
    EXPECT_TRUE(fs::is_regular_file(inSystem(folder + "/QuilloConfig.cfg")));
}

TEST_F(InstalledPackage, StartedFromTheLauncherKeepsItsSettingsInTheUsersFolder) {
    Display display(800, 600);
    ASSERT_TRUE(display.ok()) << display.error();
    Program quillo(display,
                   asTheUser(system_, system_.home(), "/usr/libexec/quillo/quillo-launcher"),
                   artifactDir(), {}, "launcher");
    ASSERT_NO_FATAL_FAILURE(expectSplash(display, quillo, "launcher-splash.png"));
    EXPECT_TRUE(
        fs::is_regular_file(inSystem(system_.home() + "/.local/share/quillo/QuilloConfig.cfg")));
    EXPECT_FALSE(fs::exists(inSystem(system_.home() + "/QuilloConfig.cfg")));
}

}  // namespace

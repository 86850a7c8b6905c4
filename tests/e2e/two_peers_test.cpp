// Two copies of the real program, each on its own X display, linked over loopback as two
// people would link them: one hosts, the other joins 127.0.0.1; both draw at once; a colour
// picked from the palette arrives in that colour; "Exit" on one side shows
// "Client disconnected" on the other, a key ends it, and both end with status 0. The joiner's
// pictures folder cannot be written: its ending screen says so and it still ends normally.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "two_peers_scenario.h"

namespace {

using namespace twopeers;

// A folder that nobody may write in for as long as it lives: as root, whom permissions do not
// stop, marked immutable.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::filesystem::path& path) : path_(path) {
        std::filesystem::create_directories(path);
        std::filesystem::permissions(
            path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        if (geteuid() == 0) ok_ = runCommand({"chattr", "+i", path.string()}).ok();
    }
    ~ReadOnlyFolder() {
        if (geteuid() == 0) runCommand({"chattr", "-i", path_.string()});
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
    }
    bool ok() const { return ok_; }

private:
    std::filesystem::path path_;
    bool ok_ = geteuid() != 0;
};

TEST(TwoPeers, DrawTogetherPickAColourAndLeave) {
#ifndef QUILLO_PATH
    GTEST_SKIP() << "the program was not built";
#else
    SKIP_WITHOUT_OWN_NETWORK();
    const Copy host = linuxCopy("host");
    const Copy join = linuxCopy("join");
    const ReadOnlyFolder joinPictures(picturesFolder(join));
    ASSERT_TRUE(joinPictures.ok());
    drawTogetherPickAColourAndLeave(host, join, [&](const Screenshot& ending) {
        EXPECT_GT(ending.count(20, 335, 780, 380, green, 30), 100);  // why it was not saved
        EXPECT_TRUE(std::filesystem::is_empty(picturesFolder(join)));
        EXPECT_FALSE(std::filesystem::is_empty(picturesFolder(host) / "Quillo"));
    });
#endif
}

}  // namespace

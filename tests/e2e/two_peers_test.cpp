// Two copies of the real program, each on its own X display, linked over loopback as two
// people would link them: one hosts, the other joins 127.0.0.1; both draw at once; a colour
// picked from the palette arrives in that colour; "Exit" on one side shows
// "Client disconnected" on the other, a key ends it, and both end with status 0. The joiner's
// pictures folder cannot be written: its ending screen says so and it still ends normally.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <thread>

#include "../support/drawing_port_turn.h"
#include "two_peers.h"

namespace {

using namespace twopeers;

// A folder that nobody may write in for as long as it lives: as root, whom permissions do not
// stop, marked immutable.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::filesystem::path& path) : path_(path) {
        std::filesystem::create_directories(path);
        std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::owner_exec);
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
    const DrawingPortTurn turn;
    Display hostDisplay(800, 600);
    Display joinDisplay(800, 600);
    ASSERT_TRUE(hostDisplay.ok()) << hostDisplay.error();
    ASSERT_TRUE(joinDisplay.ok()) << joinDisplay.error();

    const auto hostDir = workDirectory("host");
    const auto joinDir = workDirectory("join");
    const ReadOnlyFolder joinPictures(joinDir / "Pictures");
    ASSERT_TRUE(joinPictures.ok());
    Program host(hostDisplay, {QUILLO_PATH}, hostDir, peerEnvironment(hostDir), "host");
    Program joiner(joinDisplay, {QUILLO_PATH}, joinDir, peerEnvironment(joinDir), "join");
    const auto hostWindow = host.findWindow();
    const auto joinWindow = joiner.findWindow();
    ASSERT_TRUE(hostWindow.has_value()) << host.report();
    ASSERT_TRUE(joinWindow.has_value()) << joiner.report();

    // Escape hurries the splash; then the menu.
    hostWindow->sendKey("Escape");
    joinWindow->sendKey("Escape");
    ASSERT_TRUE(hostWindow->captureUntil(menuShown, 20s).has_value());
    ASSERT_TRUE(joinWindow->captureUntil(menuShown, 20s).has_value());

    ASSERT_TRUE(pressUntil(hostDisplay, *hostWindow, 400, 125, waitingTextShown, "host-waiting"))
        << (hostDisplay.findWindowsTitled("Error", 1s).empty()
                ? host.report()
                : "an error box: is port 46697 held by another program?");
    ASSERT_TRUE(pressUntil(joinDisplay, *joinWindow, 400, 185, promptShown, "join-prompt")) << joiner.report();
    ASSERT_TRUE(joinDisplay.type("127.0.0.1"));
    ASSERT_TRUE(joinDisplay.key("Return"));

    const auto hostCanvas = hostWindow->captureUntil(canvasShown, 10s);
    const auto joinCanvas = joinWindow->captureUntil(canvasShown, 10s);
    ASSERT_TRUE(hostCanvas && canvasShown(*hostCanvas)) << host.report();
    ASSERT_TRUE(joinCanvas && canvasShown(*joinCanvas)) << joiner.report();
    hostCanvas->savePng(artifactDir() / "host-linked.png");

    // Both draw at the same time: the host across, the joiner down.
    std::thread hostHand([&] { stroke(hostDisplay, *hostWindow, 100, 150, 300, 150); });
    std::thread joinHand([&] { stroke(joinDisplay, *joinWindow, 200, 200, 200, 400); });
    hostHand.join();
    joinHand.join();
    // Park both pointers away from the strokes: each shows as the pointer image at
    // (W / 2 + 350, 450) on the other side.
    hostWindow->moveMouse(350, 450);
    joinWindow->moveMouse(350, 450);
    std::this_thread::sleep_for(300ms);

    const auto hostDrawn = hostWindow->capture();
    const auto joinDrawn = joinWindow->capture();
    ASSERT_TRUE(hostDrawn && joinDrawn);
    hostDrawn->savePng(artifactDir() / "host-drawn.png");
    joinDrawn->savePng(artifactDir() / "join-drawn.png");
    // Each stroke in its user's left pane, and at the other side at W / 2 + x in the right one.
    EXPECT_GT(hostDrawn->count(100, 145, 302, 156, white), 60);  // own, across
    EXPECT_GT(hostDrawn->count(595, 200, 606, 401, white), 60);  // friend's, down
    EXPECT_EQ(hostDrawn->count(190, 190, 211, 401, white), 0);   // not in the own pane
    EXPECT_GT(joinDrawn->count(195, 200, 206, 401, white), 60);  // own, down
    EXPECT_GT(joinDrawn->count(500, 145, 702, 156, white), 60);  // friend's, across
    EXPECT_EQ(joinDrawn->count(90, 140, 190, 160, white), 0);
    EXPECT_GT(inkIn(*hostDrawn, 750, 450, 761, 461), 5);
    EXPECT_GT(inkIn(*joinDrawn, 750, 450, 761, 461), 5);

    // The joiner picks red from the palette, then draws: red on both sides.
    joinWindow->moveMouse(75, 550);
    joinDisplay.mouseDown();
    std::this_thread::sleep_for(300ms);
    joinDisplay.mouseUp();
    stroke(joinDisplay, *joinWindow, 100, 300, 300, 300);
    joinWindow->moveMouse(350, 450);
    std::this_thread::sleep_for(300ms);
    const auto hostRed = hostWindow->capture();
    const auto joinRed = joinWindow->capture();
    ASSERT_TRUE(hostRed && joinRed);
    hostRed->savePng(artifactDir() / "host-red.png");
    joinRed->savePng(artifactDir() / "join-red.png");
    EXPECT_GT(joinRed->count(100, 295, 302, 306, red), 60);
    EXPECT_GT(hostRed->count(500, 295, 702, 306, red), 60);
    EXPECT_EQ(hostRed->count(100, 295, 302, 306, red), 0);

    // "Exit" on the host: it ends at once; the joiner shows the ending screen until a key.
    hostWindow->moveMouse(750, 550);
    hostDisplay.mouseDown();
    EXPECT_EQ(host.waitForExit(10s), exitedWith(0)) << host.report();
    hostDisplay.mouseUp();
    const auto ending = joinWindow->captureUntil(endingShown, 10s);
    ASSERT_TRUE(ending.has_value());
    ending->savePng(artifactDir() / "join-ending.png");
    EXPECT_TRUE(endingShown(*ending)) << joiner.report();
    EXPECT_GT(ending->count(20, 335, 780, 380, green, 30), 100);  // why it was not saved
    EXPECT_TRUE(std::filesystem::is_empty(joinDir / "Pictures"));
    EXPECT_FALSE(std::filesystem::is_empty(hostDir / "Pictures" / "Quillo"));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(joiner.running());
    joinWindow->sendKey("space");
    EXPECT_EQ(joiner.waitForExit(10s), exitedWith(0)) << joiner.report();
#endif
}

}  // namespace

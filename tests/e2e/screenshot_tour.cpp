// Takes the README's screenshots from the real program under Xvfb: the splash, the main menu,
// the options dialog, and a drawing shared by two linked copies. Run by scripts/screenshots.sh,
// which names the folder for the PNG files in QUILLO_SCREENSHOT_DIR (without it they go to this
// test's artifacts). Each step waits for its screen and fails when it does not come.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#include "avahi_lan.h"
#include "harness.h"
#include "linked_pair.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

using Path = std::vector<std::pair<int, int>>;

fs::path outputFolder() {
    const char* named = std::getenv("QUILLO_SCREENSHOT_DIR");
    const fs::path folder = named != nullptr && *named != '\0' ? fs::path(named) : artifactDir();
    fs::create_directories(folder);
    return folder;
}

// The last letter of "PRESENTS" is typed: the splash is complete.
bool splashTyped(const Screenshot& shot) {
    return splashPictureShown(shot) && shot.count(280, 360, 330, 410, white, 10) > 40;
}

// The options dialog: its group's white frame at (200, 300) and its two buttons.
bool optionsShown(const Screenshot& shot) {
    return shot.pixel(200, 330) == white && shot.count(200, 300, 601, 361, white) > 400 &&
           near(shot.pixel(316, 501), buttonFace) && near(shot.pixel(406, 501), buttonFace);
}

// Picks the palette colour `index` (0 white, 1 red, 2 green, 3 blue, 4 yellow, 5 cyan,
// 6 magenta) by holding the button on its swatch for a moment.
void pickColour(const Display& display, const Window& window, int index) {
    // A release and a press within one frame would join the stroke before to the swatch, as
    // it does for a peer that sends only "down": let frames see the button up first.
    std::this_thread::sleep_for(50ms);
    window.moveMouse(50 * index + 25, 550);
    std::this_thread::sleep_for(50ms);
    display.mouseDown();
    std::this_thread::sleep_for(150ms);
    display.mouseUp();
}

// Holds "+" for a moment: the brush grows by half a pixel in every frame it is held.
void growBrush(const Display& display, const Window& window, std::chrono::milliseconds hold) {
    std::this_thread::sleep_for(50ms);
    window.moveMouse(675, 526);
    std::this_thread::sleep_for(50ms);
    display.mouseDown();
    std::this_thread::sleep_for(hold);
    display.mouseUp();
}

Path circle(int cx, int cy, int radius, int points = 24) {
    Path path;
    for (int i = 0; i <= points; ++i) {
        const double angle = 2 * 3.14159265358979 * i / points;
        path.emplace_back(cx + int(radius * std::cos(angle)), cy + int(radius * std::sin(angle)));
    }
    return path;
}

TEST(ScreenshotTour, SplashMenuOptionsAndASharedDrawing) {
    SKIP_WITHOUT_OWN_NETWORK();
    const fs::path out = outputFolder();
    // Empty folders: the copies find their pictures beside the executable.
    LinkedPair pair(Copy{"host", QUILLO_PATH}, Copy{"join", QUILLO_PATH});
    ASSERT_NO_FATAL_FAILURE(pair.showWindows());
    const Display& hostDisplay = pair.host().display();
    const Display& joinDisplay = pair.join().display();
    const auto& hostWindow = pair.host().window();
    const auto& joinWindow = pair.join().window();
    Program& host = pair.host().program();
    hostWindow->moveMouse(799, 0);

    const auto splash = hostWindow->captureUntil(splashTyped, 20s);
    ASSERT_TRUE(splash && splashTyped(*splash)) << host.report();
    ASSERT_TRUE(splash->savePng(out / "splash.png"));

    const auto menu = hostWindow->captureUntil(menuShown, 10s);
    ASSERT_TRUE(menu && menuShown(*menu)) << host.report();
    ASSERT_TRUE(menu->savePng(out / "menu.png"));

    ASSERT_TRUE(pressUntil(hostDisplay, *hostWindow, 400, 245, optionsShown));  // "Options"
    hostWindow->moveMouse(230, 340);  // over "Windowed", not pressed
    std::this_thread::sleep_for(300ms);
    const auto options = hostWindow->capture();
    ASSERT_TRUE(options && optionsShown(*options));
    ASSERT_TRUE(options->savePng(out / "options.png"));
    ASSERT_TRUE(pressUntil(hostDisplay, *hostWindow, 425, 510, menuShown));  // "Cancel"

    // The friend hurries its splash (Escape does nothing on the host's menu), and joins.
    ASSERT_NO_FATAL_FAILURE(pair.link());

    // The host draws a house under a sun; the friend, at the same time, a flower.
    std::thread hostHand([&] {
        growBrush(hostDisplay, *hostWindow, 40ms);
        pickColour(hostDisplay, *hostWindow, 4);
        stroke(hostDisplay, *hostWindow, circle(300, 130, 28));
        pickColour(hostDisplay, *hostWindow, 0);
        stroke(hostDisplay, *hostWindow,
               {{80, 420}, {80, 300}, {150, 230}, {220, 300}, {220, 420}, {80, 420}});
        stroke(hostDisplay, *hostWindow, {{80, 300}, {220, 300}});
        pickColour(hostDisplay, *hostWindow, 1);
        stroke(hostDisplay, *hostWindow, {{130, 420}, {130, 360}, {170, 360}, {170, 420}});
        pickColour(hostDisplay, *hostWindow, 2);
        stroke(hostDisplay, *hostWindow, {{20, 440}, {380, 440}});
    });
    std::thread joinHand([&] {
        growBrush(joinDisplay, *joinWindow, 40ms);
        pickColour(joinDisplay, *joinWindow, 2);
        stroke(joinDisplay, *joinWindow, {{200, 440}, {195, 360}, {205, 280}, {200, 230}});
        stroke(joinDisplay, *joinWindow, {{200, 340}, {240, 310}, {260, 330}, {200, 340}});
        pickColour(joinDisplay, *joinWindow, 6);
        for (int petal = 0; petal < 6; ++petal) {
            const double angle = 2 * 3.14159265358979 * petal / 6;
            stroke(
                joinDisplay, *joinWindow,
                circle(200 + int(28 * std::cos(angle)), 200 + int(28 * std::sin(angle)), 18, 16));
        }
        pickColour(joinDisplay, *joinWindow, 4);
        stroke(joinDisplay, *joinWindow, circle(200, 200, 10, 12));
        pickColour(joinDisplay, *joinWindow, 5);
        stroke(joinDisplay, *joinWindow, {{20, 440}, {380, 440}});
    });
    hostHand.join();
    joinHand.join();
    joinWindow->moveMouse(300, 380);
    std::this_thread::sleep_for(500ms);
    const auto drawing = hostWindow->captureUntil(
        [](const Screenshot& shot) { return inkIn(shot, 700, 380, 711, 391) > 5; }, 10s);
    ASSERT_TRUE(drawing.has_value());
    EXPECT_GT(inkIn(*drawing, 700, 380, 711, 391), 5) << "the friend's pointer is not shown";
    ASSERT_TRUE(drawing->savePng(out / "drawing.png"));
}

// Two machines on one home network: the host waits, its addresses listed, and the friend's
// prompt lists it.
TEST(ScreenshotTour, TheWaitingHostAndThePromptThatFindsIt) {
    SKIP_WITHOUT_AVAHI_LAN();
    const fs::path out = outputFolder();
    const AvahiLan lan("avahi@annas-laptop", "avahi@bens-desktop");
    ASSERT_TRUE(lan.ok()) << lan.report();
    LinkedPair pair(lan.copyOn('a', "host"), lan.copyOn('b', "join"));
    ASSERT_NO_FATAL_FAILURE(pair.hostWaits());
    Running& join = pair.join();
    ASSERT_TRUE(join.pressUntil(400, 185, promptShown, "join-prompt")) << join.program().report();
    ASSERT_TRUE(join.program().waitForLine("Found on this network: ", 10s).has_value())
        << join.program().report();
    // The router's line has settled (there is no router here) and the list is drawn.
    std::this_thread::sleep_for(1s);
    const auto waiting = pair.host().window()->capture();
    ASSERT_TRUE(waiting.has_value());
    ASSERT_TRUE(waiting->savePng(out / "waiting.png"));
    ASSERT_TRUE(join.key("Tab"));
    std::this_thread::sleep_for(300ms);
    const auto found = join.window()->capture();
    ASSERT_TRUE(found.has_value());
    ASSERT_TRUE(found->savePng(out / "finding.png"));
}

}  // namespace

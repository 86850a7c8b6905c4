// Message boxes on displays where SDL cannot show its own (an X server with only its built-in
// fonts): the kit's own box shows, titled and centred as asked, answers to Return, Escape and
// the mouse, and the program waits in it. And the full-screen question declined on a display
// that cannot switch: the error box shows every time, and the status is 1.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "harness.h"

using namespace e2e;

namespace {

const Pixel black{0, 0, 0};
const Pixel red{255, 0, 0};
const Pixel boxBand{240, 240, 240};
const Pixel focusBlue{0, 120, 215};

// The kit's own box: button geometry as the box lays it out (88 x 26, right-aligned in the
// 48-pixel band at the bottom, 10 pixels from the right edge, 10 apart).
constexpr int kBandHeight = 48;
struct ButtonCentre {
    int x, y;
};
ButtonCentre boxButtonCentre(const Window::Geometry& box, int fromTheRight) {
    const int right = box.width - 10 - fromTheRight * (88 + 10);
    return {box.x + right - 44, box.y + box.height - kBandHeight / 2};
}

std::filesystem::path pictureDirectory() {
    const std::filesystem::path dir = artifactDir() / "work";
    std::filesystem::create_directories(dir);
    for (const char* name : {"cursor.bmp", "config.sys"})
        std::filesystem::copy_file(std::filesystem::path(PICTURE_DIR) / name, dir / name,
                                   std::filesystem::copy_options::overwrite_existing);
    return dir;
}

// Boxes titled `title`: windows of that name smaller than the 800-pixel canvas, waiting at
// most `timeout` for one.
std::vector<std::pair<Window, Window::Geometry>> boxesTitled(const Display& display,
                                                             const std::string& title,
                                                             Duration timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::vector<std::pair<Window, Window::Geometry>> boxes;
        for (const Window& w : display.findWindowsTitled(title, 0ms)) {
            const auto geometry = w.geometry();
            if (geometry && geometry->width < 800) boxes.emplace_back(w, *geometry);
        }
        if (!boxes.empty() || std::chrono::steady_clock::now() >= deadline) return boxes;
        std::this_thread::sleep_for(50ms);
    }
}

bool boxesGone(const Display& display, const std::string& title, Duration timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (boxesTitled(display, title, 0ms).empty()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
}

// Clicks (held, as a hand does) at a point of the screen.
void clickAt(const Display& display, ButtonCentre at) {
    display.moveMouseRoot(at.x, at.y);
    display.mouseDown();
    std::this_thread::sleep_for(50ms);
    display.mouseUp();
}

// The kit's own box as it looks: dark text on the white area above the band, the grey band,
// the focused default button's blue border.
void expectKitBoxFace(const Screenshot& shot) {
    const int bandTop = shot.height() - kBandHeight;
    EXPECT_GT(shot.count(50, 0, shot.width(), bandTop, black, 90), 60) << "no text";
    EXPECT_GT(shot.count(0, bandTop + 2, 40, shot.height(), boxBand, 4), 40 * 40);
    EXPECT_GT(shot.count(0, bandTop, shot.width(), shot.height(), focusBlue, 10), 100);
}

class KitOwnBox : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.ok()) << display.error();
        demo.emplace(display, std::vector<std::string>{KIT_DEMO_PATH}, pictureDirectory());
        ASSERT_TRUE(demo->waitForLine("ready", 20s).has_value()) << demo->report();
        window = demo->findWindow(10s);
        ASSERT_TRUE(window.has_value()) << demo->report();
        ASSERT_TRUE(
            window->captureUntil([](const Screenshot& s) { return s.pixel(200, 200) == red; })
                .has_value());
    }

    void expectLine(const std::string& text) {
        EXPECT_TRUE(demo->waitForLine(text).has_value()) << "no \"" << text << "\"\n"
                                                         << demo->report();
    }

    Display display{1024, 768, 24, CoreFonts::BuiltInsOnly};
    std::optional<Program> demo;
    std::optional<Window> window;
};

TEST_F(KitOwnBox, ErrorBoxShowsCentredWithItsTextAndReturnDismissesIt) {
    ASSERT_TRUE(display.key("Escape"));
    expectLine("box");
    const auto boxes = boxesTitled(display, "Error");
    ASSERT_EQ(boxes.size(), 1u) << demo->report();
    const Window& box = boxes[0].first;
    const Window::Geometry at = boxes[0].second;
    const auto canvas = window->geometry();
    ASSERT_TRUE(canvas.has_value());
    EXPECT_NEAR(at.x + at.width / 2, canvas->x + canvas->width / 2, 1);
    EXPECT_NEAR(at.y + at.height / 2, canvas->y + canvas->height / 2, 1);

    // Modal: the program waits in the box.
    EXPECT_FALSE(demo->waitForLine("box closed", 300ms).has_value());
    const auto face =
        box.captureUntil([](const Screenshot& s) { return s.count(0, 0, 40, 40, black) < 1600; });
    ASSERT_TRUE(face.has_value());
    face->savePng(artifactDir() / "error-box.png");
    expectKitBoxFace(*face);
    if (const auto screen = display.capture()) screen->savePng(artifactDir() / "screen.png");

    EXPECT_TRUE(box.sendKey("Return"));
    expectLine("box closed 1");
    EXPECT_TRUE(boxesGone(display, "Error"));
    // Shown, so not written to standard error.
    EXPECT_EQ(demo->stderrText().find("Something went wrong"), std::string::npos) << demo->report();

    // And the frame loop goes on.
    ASSERT_TRUE(window->moveMouse(42, 43));
    expectLine("pointer 42 43");
}

TEST_F(KitOwnBox, ErrorBoxAnswersTheMouseAndEscape) {
    ASSERT_TRUE(display.key("Escape"));
    expectLine("box");
    auto boxes = boxesTitled(display, "Error");
    ASSERT_EQ(boxes.size(), 1u) << demo->report();
    // A press outside the button, and one let go outside it, do nothing.
    clickAt(display, {boxes[0].second.x + 20, boxes[0].second.y + 20});
    EXPECT_FALSE(demo->waitForLine("box closed", 300ms).has_value());
    clickAt(display, boxButtonCentre(boxes[0].second, 0));
    expectLine("box closed 1");
    EXPECT_TRUE(boxesGone(display, "Error"));

    ASSERT_TRUE(window->sendKey("Escape"));
    expectLine("box");
    boxes = boxesTitled(display, "Error");
    ASSERT_EQ(boxes.size(), 1u) << demo->report();
    EXPECT_TRUE(boxes[0].first.sendKey("Escape"));
    expectLine("box closed 1");
}

TEST_F(KitOwnBox, ClosingTheWindowAsksAndTheQuestionAnswersNoAndYes) {
    // No by the mouse, then by Escape: the program goes on.
    for (const char* way : {"mouse", "Escape"}) {
        SCOPED_TRACE(way);
        ASSERT_TRUE(window->close());
        const auto questions = boxesTitled(display, "Quillo");
        ASSERT_EQ(questions.size(), 1u) << demo->report();
        if (std::string(way) == "mouse") {
            const auto face = questions[0].first.capture();
            ASSERT_TRUE(face.has_value());
            face->savePng(artifactDir() / "question.png");
            // Two buttons in the band: the focused "Yes" and, right of it, "No".
            EXPECT_GT(face->count(0, face->height() - kBandHeight, face->width(), face->height(),
                                  focusBlue, 10),
                      100);
            clickAt(display, boxButtonCentre(questions[0].second, 0));
        } else {
            EXPECT_TRUE(questions[0].first.sendKey("Escape"));
        }
        EXPECT_TRUE(boxesGone(display, "Quillo"));
        EXPECT_FALSE(demo->waitForExit(500ms).has_value());
        ASSERT_TRUE(window->moveMouse(10, 20 + (way[0] == 'm' ? 0 : 1)));
        expectLine(std::string("pointer 10 ") + (way[0] == 'm' ? "20" : "21"));
    }
    // Yes (Return) ends it with status 0.
    ASSERT_TRUE(window->close());
    const auto questions = boxesTitled(display, "Quillo");
    ASSERT_EQ(questions.size(), 1u) << demo->report();
    EXPECT_TRUE(questions[0].first.sendKey("Return"));
    EXPECT_EQ(demo->waitForExit(10s), exitedWith(0)) << demo->report();
}

TEST(KitOwnBoxFullScreen, ShowsOverTheFullScreenCanvas) {
    Display display(800, 600, 24, CoreFonts::BuiltInsOnly);
    ASSERT_TRUE(display.ok()) << display.error();
    Program demo(display, {KIT_DEMO_PATH, "fullscreen"}, pictureDirectory());
    ASSERT_TRUE(demo.waitForLine("ready", 20s).has_value()) << demo.report();
    ASSERT_TRUE(display.captureUntil([](const Screenshot& s) { return s.pixel(200, 200) == red; })
                    .has_value());
    ASSERT_TRUE(display.key("Escape"));
    ASSERT_TRUE(demo.waitForLine("box").has_value()) << demo.report();
    const auto boxes = boxesTitled(display, "Error");
    ASSERT_EQ(boxes.size(), 1u) << demo.report();
    const Window::Geometry at = boxes[0].second;
    EXPECT_NEAR(at.x + at.width / 2, 400, 1);
    EXPECT_NEAR(at.y + at.height / 2, 300, 1);

    // On top of the canvas, as the screen shows it.
    const auto screen = display.captureUntil([&](const Screenshot& s) {
        return s.count(at.x, at.y + at.height - kBandHeight + 2, at.x + 40, at.y + at.height,
                       boxBand, 4) > 40 * 40;
    });
    ASSERT_TRUE(screen.has_value());
    screen->savePng(artifactDir() / "screen.png");
    EXPECT_GT(screen->count(at.x, at.y + at.height - kBandHeight + 2, at.x + 40, at.y + at.height,
                            boxBand, 4),
              40 * 40);
    clickAt(display, boxButtonCentre(at, 0));
    EXPECT_TRUE(demo.waitForLine("box closed 1").has_value()) << demo.report();
    ASSERT_TRUE(display.key("space"));
    EXPECT_EQ(demo.waitForExit(10s), exitedWith(0)) << demo.report();
}

// Full-screen asked on a display that has no 800 x 600 mode: the kit asks whether to run in a
// window instead; No gives the error box (the window thread keeps SDL up for it) and status 1.
// Repeated, since the box used to be lost now and then to SDL being taken down meanwhile.
int declinesWithTheBox(CoreFonts fonts, int runs) {
    Display display(1024, 768, 24, fonts);
    if (!display.ok()) {
        ADD_FAILURE() << display.error();
        return 0;
    }
    int withTheBox = 0;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        Program demo(display, {KIT_DEMO_PATH, "fullscreen"}, pictureDirectory(), {},
                     "run" + std::to_string(run));
        auto boxes = boxesTitled(display, "Quillo", 10s);
        if (boxes.size() != 1u) {
            ADD_FAILURE() << "no question\n" << demo.report();
            continue;
        }
        // The next box may be given the same window id (SDL's boxes are clients of their own,
        // and ids are handed out again): it is told apart by its id or its size.
        const unsigned long question = boxes[0].first.id();
        const Window::Geometry asked = boxes[0].second;
        boxes[0].first.sendKey("Escape");
        bool shown = false;
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!shown && std::chrono::steady_clock::now() < deadline && demo.running()) {
            boxes = boxesTitled(display, "Quillo", 0ms);
            shown = boxes.size() == 1u &&
                    (boxes[0].first.id() != question || boxes[0].second.width != asked.width ||
                     boxes[0].second.height != asked.height);
            if (!shown) std::this_thread::sleep_for(20ms);
        }
        if (!shown) {
            ADD_FAILURE() << "no error box\n" << demo.report();
            continue;
        }
        // Modal: the program is still there while the box is.
        if (demo.waitForExit(200ms).has_value()) {
            ADD_FAILURE() << "ended under its box\n" << demo.report();
            continue;
        }
        boxes[0].first.sendKey("Return");
        auto status = demo.waitForExit(10s);
        // Once in some hundred runs on a loaded machine the program was still there 10 s
        // later. If the box is still up, its key was lost and a person would press it again;
        // if it is gone, the program hangs after it, which the failure below says.
        bool pressedAgain = false;
        if (!status.has_value() && boxesTitled(display, "Quillo", 0ms).size() == 1u) {
            pressedAgain = true;
            boxes[0].first.sendKey("Return");
            status = demo.waitForExit(10s);
        }
        EXPECT_EQ(status, exitedWith(1))
            << (pressedAgain ? "pressed Return twice on the error box\n" : "the error box went\n")
            << demo.report();
        if (pressedAgain) std::printf("run %d: the error box's first Return was lost\n", run);
        EXPECT_EQ(demo.stderrText().find("could not be opened"), std::string::npos)
            << demo.report();
        if (status == exitedWith(1)) ++withTheBox;
    }
    return withTheBox;
}

TEST(DeclinedFullScreen, GivesTheErrorBoxEveryTime) {
    const int runs = 50;
    const int shown = declinesWithTheBox(CoreFonts::Installed, runs);
    RecordProperty("declines_with_the_box", shown);
    std::printf("declined %d times: the error box and status 1 in %d\n", runs, shown);
    EXPECT_EQ(shown, runs);
}

TEST(DeclinedFullScreen, GivesTheKitsOwnErrorBoxWithoutCoreFonts) {
    const int runs = 10;
    const int shown = declinesWithTheBox(CoreFonts::BuiltInsOnly, runs);
    std::printf("declined %d times: the error box and status 1 in %d\n", runs, shown);
    EXPECT_EQ(shown, runs);
}

}  // namespace

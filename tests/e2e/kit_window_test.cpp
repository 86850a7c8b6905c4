// The kit in a real window under Xvfb, through kit_demo (see its header for its script): what
// it draws reaches the screen at the right pixels, the pointer and the left button arrive in
// client coordinates, typed text reaches the console's line read, error boxes show and go, and
// closing the window asks first.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "harness.h"

using namespace e2e;

namespace {

const Pixel black{0, 0, 0};
const Pixel red{255, 0, 0};
const Pixel green{0, 255, 0};
const Pixel blue{0, 0, 255};
const Pixel white{255, 255, 255};
const Pixel yellow{255, 255, 0};
const Pixel cursorOutline{150, 175, 220};
const Pixel consoleGrey{192, 192, 192};

// A working directory holding the two pictures, as the program finds them next to itself.
std::filesystem::path pictureDirectory() {
    const std::filesystem::path dir = artifactDir() / "work";
    std::filesystem::create_directories(dir);
    for (const char* name : {"cursor.bmp", "config.sys"})
        std::filesystem::copy_file(std::filesystem::path(PICTURE_DIR) / name, dir / name,
                                   std::filesystem::copy_options::overwrite_existing);
    return dir;
}

class KitWindow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.ok()) << display.error();
        demo.emplace(display, std::vector<std::string>{KIT_DEMO_PATH}, pictureDirectory());
        ASSERT_TRUE(demo->started());
        ASSERT_TRUE(demo->waitForLine("ready", 20s).has_value()) << demo->report();
        window = demo->findWindow(10s);
        ASSERT_TRUE(window.has_value()) << demo->report();
    }

    // The window as shown, once its first frame (the red rectangle) is on screen.
    Screenshot shownFrame() {
        auto shot =
            window->captureUntil([](const Screenshot& s) { return s.pixel(200, 200) == red; });
        EXPECT_TRUE(shot.has_value());
        return shot.value_or(Screenshot());
    }

    // Windows titled `title` other than the canvas window, waiting at most `timeout` for one.
    std::vector<Window> boxesTitled(const std::string& title, Duration timeout = 5s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            std::vector<Window> boxes;
            for (const Window& w : display.findWindowsTitled(title, 0ms))
                if (w.id() != window->id()) boxes.push_back(w);
            if (!boxes.empty() || std::chrono::steady_clock::now() >= deadline) return boxes;
            std::this_thread::sleep_for(50ms);
        }
    }
    // True once no such window is left, waiting at most `timeout`.
    bool boxesGone(const std::string& title, Duration timeout = 5s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (boxesTitled(title, 0ms).empty()) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(50ms);
        }
    }

    void expectLine(const std::string& text) {
        EXPECT_TRUE(demo->waitForLine(text).has_value()) << "no \"" << text << "\"\n"
                                                         << demo->report();
    }

    Display display{1024, 768};
    std::optional<Program> demo;
    std::optional<Window> window;
};

TEST_F(KitWindow, ShowsShapesTextAndPictureAtTheirPixels) {
    const Screenshot shot = shownFrame();
    ASSERT_EQ(shot.width(), 800);
    ASSERT_EQ(shot.height(), 600);
    EXPECT_TRUE(shot.savePng(artifactDir() / "window.png"));

    struct Probe {
        int x, y;
        Pixel expected;
    };
    const Probe probes[] = {
        // The rectangle: right and bottom edges left out.
        {100, 150, red},
        {299, 249, red},
        {200, 200, red},
        {99, 150, black},
        {300, 200, black},
        {200, 250, black},
        {200, 149, black},
        // The ellipse: centre and the middle of its top and left edges; its box corner is out.
        {500, 200, green},
        {500, 151, green},
        {401, 200, green},
        {401, 151, black},
        {600, 200, black},
        // The line: its last point left out, one pixel thick.
        {100, 350, blue},
        {400, 350, blue},
        {699, 350, blue},
        {700, 350, black},
        {400, 349, black},
        {400, 351, black},
        // The pointer picture over the yellow square: tip, body, and its black left out.
        {650, 450, cursorOutline},
        {651, 452, white},
        {655, 452, yellow},
        {660, 460, yellow},
        {645, 445, yellow},
        {679, 479, yellow},
        {680, 479, black},
        // Untouched canvas.
        {50, 300, black},
        {750, 550, black},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(shot.pixel(p.x, p.y), p.expected)
            << "at (" << p.x << ", " << p.y << "): " << describe(shot.pixel(p.x, p.y));

    // The text: white strokes within its line, nothing white just below it.
    EXPECT_GT(shot.count(100, 400, 400, 445, white), 150);
    EXPECT_EQ(shot.count(100, 445, 400, 500, white, 40), 0);
    EXPECT_EQ(shot.count(0, 400, 99, 445, white, 40), 0);
}

TEST_F(KitWindow, ReportsPointerAndLeftButtonInClientCoordinates) {
    ASSERT_TRUE(window->moveMouse(123, 234));
    expectLine("pointer 123 234");
    ASSERT_TRUE(display.click());
    expectLine("press 123 234");
    expectLine("release 123 234");

    // A drag: down here, up there.
    ASSERT_TRUE(display.mouseDown());
    expectLine("press 123 234");
    ASSERT_TRUE(window->moveMouse(300, 310));
    expectLine("pointer 300 310");
    ASSERT_TRUE(display.mouseUp());
    expectLine("release 300 310");

    // Root coordinates come back as client ones.
    const auto geometry = window->geometry();
    ASSERT_TRUE(geometry.has_value());
    ASSERT_TRUE(display.moveMouseRoot(geometry->x + 5, geometry->y + 7));
    expectLine("pointer 5 7");
}

TEST_F(KitWindow, TypedTextReachesTheConsoleLineRead) {
    ASSERT_TRUE(display.key("Tab"));
    expectLine("reading");
    ASSERT_TRUE(display.type("127.0.0.1 ox"));
    ASSERT_TRUE(display.key("BackSpace"));
    ASSERT_TRUE(display.type("k"));
    ASSERT_TRUE(display.key("Return"));
    expectLine("line: 127.0.0.1 ok");

    // The prompt and the echo are drawn over the canvas, at the console's first row.
    const auto shot = window->captureUntil(
        [](const Screenshot& s) { return s.count(0, 0, 300, 24, consoleGrey, 16) > 50; });
    ASSERT_TRUE(shot.has_value());
    EXPECT_GT(shot->count(0, 0, 300, 24, consoleGrey, 16), 50);
    EXPECT_EQ(shot->count(0, 30, 90, 140, consoleGrey, 16), 0);
    shot->savePng(artifactDir() / "console.png");

    // A second read gets only what is typed for it.
    ASSERT_TRUE(display.key("Tab"));
    expectLine("reading");
    ASSERT_TRUE(display.type("second"));
    ASSERT_TRUE(display.key("Return"));
    expectLine("line: second");

    ASSERT_TRUE(display.key("space"));
    expectLine("bye");
    EXPECT_EQ(demo->waitForExit(10s), exitedWith(0)) << demo->report();
}

TEST_F(KitWindow, ErrorBoxShowsAndReturnDismissesIt) {
    ASSERT_TRUE(display.key("Escape"));
    expectLine("box");
    const std::vector<Window> boxes = boxesTitled("Error");
    ASSERT_EQ(boxes.size(), 1u) << demo->report();
    // Modal: the program waits in the box.
    EXPECT_FALSE(demo->waitForLine("box closed", 300ms).has_value());

    const auto shot = display.capture();
    ASSERT_TRUE(shot.has_value());
    shot->savePng(artifactDir() / "error-box.png");

    EXPECT_TRUE(boxes[0].sendKey("Return"));
    expectLine("box closed 1");
    EXPECT_TRUE(boxesGone("Error"));

    // And the frame loop goes on.
    ASSERT_TRUE(window->moveMouse(42, 43));
    expectLine("pointer 42 43");
}

TEST_F(KitWindow, ClosingTheWindowAsksFirst) {
    ASSERT_TRUE(window->close());
    std::vector<Window> questions = boxesTitled("Quillo");
    ASSERT_EQ(questions.size(), 1u) << demo->report();
    // No (Escape) keeps the program running.
    EXPECT_TRUE(questions[0].sendKey("Escape"));
    EXPECT_TRUE(boxesGone("Quillo"));
    EXPECT_FALSE(demo->waitForExit(500ms).has_value());
    ASSERT_TRUE(window->moveMouse(10, 20));
    expectLine("pointer 10 20");

    // Yes (Return) ends it with status 0.
    ASSERT_TRUE(window->close());
    questions = boxesTitled("Quillo");
    ASSERT_EQ(questions.size(), 1u) << demo->report();
    EXPECT_TRUE(questions[0].sendKey("Return"));
    EXPECT_EQ(demo->waitForExit(10s), exitedWith(0)) << demo->report();
}

}  // namespace

namespace {

TEST(KitFullScreen, FillsTheScreenAndRefusesToClose) {
    Display display(800, 600);
    ASSERT_TRUE(display.ok()) << display.error();
    Program demo(display, {KIT_DEMO_PATH, "fullscreen"}, pictureDirectory());
    ASSERT_TRUE(demo.waitForLine("ready", 20s).has_value()) << demo.report();
    const auto window = demo.findWindow(10s);
    ASSERT_TRUE(window.has_value()) << demo.report();

    // The canvas is the whole screen: its pixels are at the same places in root coordinates.
    const auto shot =
        display.captureUntil([](const Screenshot& s) { return s.pixel(200, 200) == red; });
    ASSERT_TRUE(shot.has_value());
    shot->savePng(artifactDir() / "screen.png");
    EXPECT_EQ(shot->pixel(100, 150), red);
    EXPECT_EQ(shot->pixel(99, 150), black);
    EXPECT_EQ(shot->pixel(500, 200), green);
    EXPECT_EQ(shot->pixel(699, 350), blue);
    EXPECT_EQ(shot->pixel(655, 452), yellow);

    ASSERT_TRUE(display.moveMouseRoot(321, 123));
    EXPECT_TRUE(demo.waitForLine("pointer 321 123").has_value()) << demo.report();

    // A later frame that changes only the console's first row reaches the screen too, and
    // leaves the rest as it was.
    ASSERT_TRUE(display.key("Tab"));
    ASSERT_TRUE(demo.waitForLine("reading").has_value()) << demo.report();
    ASSERT_TRUE(display.type("ok"));
    ASSERT_TRUE(display.key("Return"));
    ASSERT_TRUE(demo.waitForLine("line: ok").has_value()) << demo.report();
    const auto prompt = display.captureUntil(
        [](const Screenshot& s) { return s.count(0, 0, 300, 24, consoleGrey, 16) > 50; });
    ASSERT_TRUE(prompt.has_value());
    prompt->savePng(artifactDir() / "screen-prompt.png");
    EXPECT_GT(prompt->count(0, 0, 300, 24, consoleGrey, 16), 50);
    EXPECT_EQ(prompt->pixel(100, 150), red);
    EXPECT_EQ(prompt->pixel(500, 200), green);
    EXPECT_EQ(prompt->pixel(699, 350), blue);

    // No question, and the program stays.
    ASSERT_TRUE(window->close());
    EXPECT_FALSE(demo.waitForExit(1s).has_value());
    EXPECT_EQ(display.findWindowsTitled("Quillo", 0ms).size(), 1u);
    ASSERT_TRUE(display.moveMouseRoot(20, 30));
    EXPECT_TRUE(demo.waitForLine("pointer 20 30").has_value()) << demo.report();

    ASSERT_TRUE(display.key("space"));
    EXPECT_EQ(demo.waitForExit(10s), exitedWith(0)) << demo.report();
}

}  // namespace

// The end-to-end harness itself, on plain X programs whose behaviour is known: xev reports
// what the pointer and keyboard do, xmessage stands in for a message box.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <fstream>
#include <thread>

#include "harness.h"

using namespace e2e;

TEST(Harness, ProgramsGetTheirDirectoryEnvironmentOutputAndStatus) {
    Display display(320, 240);
    ASSERT_TRUE(display.ok()) << display.error();
    const std::filesystem::path dir = artifactDir() / "work";
    std::filesystem::create_directories(dir);

    Program shell(
        display, {"sh", "-c", "pwd; echo \"display=$DISPLAY extra=$EXTRA\"; echo oops >&2; exit 5"},
        dir, {"EXTRA=here"});
    ASSERT_TRUE(shell.started());
    // The output is taken in order. An absolute path holds a slash, so this call takes the pwd
    // line; asking for "display=" first would skip that line for good.
    EXPECT_EQ(shell.waitForLine("/"), std::filesystem::canonical(dir).string()) << shell.report();
    EXPECT_EQ(shell.waitForLine("display="), "display=" + display.name() + " extra=here");
    // The shell must have ended before its stderr is read, or "oops" might not be written yet.
    EXPECT_EQ(shell.waitForExit(5s), exitedWith(5));
    EXPECT_EQ(shell.stderrText(), "oops\n");
    // Every line has been taken: nothing more comes.
    EXPECT_FALSE(shell.waitForLine("", 100ms).has_value());
}

TEST(Harness, WaitsTimeOutAndScopeEndKillsTheProcessGroup) {
    Display display(320, 240);
    ASSERT_TRUE(display.ok()) << display.error();
    pid_t leader = 0;
    pid_t child = 0;
    {
        // The shell prints the pid of its background sleep and then waits, so the group holds two
        // live processes when the block ends.
        Program sleeper(display, {"sh", "-c", "sleep 60 & echo child $!; wait"}, ".");
        const auto line = sleeper.waitForLine("child");
        ASSERT_TRUE(line.has_value()) << sleeper.report();
        // The line reads like "child 1234"; "child " is 6 characters long, so the number starts at
        // offset 6.
        child = std::atoi(line->c_str() + 6);
        // Kept for the check after the block, when sleeper no longer exists.
        leader = sleeper.pid();
        EXPECT_FALSE(sleeper.waitForExit(200ms).has_value());
        EXPECT_FALSE(sleeper.waitForLine("never", 200ms).has_value());
        EXPECT_TRUE(sleeper.running());
    }
    // Signal 0 delivers nothing and only asks whether the pid exists. A zombie would still be
    // found, so -1 means the leader was also reaped.
    EXPECT_EQ(::kill(leader, 0), -1);
    // The grandchild went with the group. Nobody may reap it here, so gone or a zombie.
    auto gone = [child] {
        // The file starts like "1234 (sleep) S", so the third word is the state; a file that can't
        // be read counts as gone.
        std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
        std::string pid, name, state;
        return !(stat >> pid >> name >> state) || state == "Z";
    };
    // A killed process may take a moment to vanish, so this polls for about a second, 100 times 10
    // ms.
    for (int i = 0; i < 100 && !gone(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(gone());

    const CommandResult hung = runCommand({"sleep", "30"}, {}, 200ms);
    EXPECT_FALSE(hung.status.has_value());

    // A command that leaves a helper holding its output open still returns soon after it ends.
    const auto start = std::chrono::steady_clock::now();
    // The background sleep inherits stdout and keeps it open for 30 s. Waiting for end of file
    // would break the 3 s limit below, and so would running into the 10 s time-out.
    const CommandResult detached = runCommand({"sh", "-c", "sleep 30 & echo done"}, {}, 10s);
    EXPECT_TRUE(detached.ok());
    EXPECT_EQ(detached.output, "done\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST(Harness, TwoDisplaysOfTheirOwnSizesAtOnce) {
    Display small(640, 480);
    Display large(800, 600);
    ASSERT_TRUE(small.ok()) << small.error();
    ASSERT_TRUE(large.ok()) << large.error();
    EXPECT_NE(small.number(), large.number());
    const auto a = small.capture();
    const auto b = large.capture();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->width(), 640);
    EXPECT_EQ(a->height(), 480);
    EXPECT_EQ(b->width(), 800);
    EXPECT_EQ(b->height(), 600);
}

TEST(Harness, PointerKeysAndButtonReachTheWindowInClientCoordinates) {
    Display display(640, 480);
    ASSERT_TRUE(display.ok()) << display.error();
    // The offset of 40 and 30 keeps client and root coordinates apart, so mixing them up shows in
    // the motion check.
    Program probe(display, {"xev", "-geometry", "300x200+40+30", "-name", "HarnessProbe"}, ".");
    const auto window = probe.findWindow(10s, "^HarnessProbe$");
    ASSERT_TRUE(window.has_value()) << probe.report();
    const auto geometry = window->geometry();
    ASSERT_TRUE(geometry.has_value());
    EXPECT_EQ(geometry->width, 300);
    EXPECT_EQ(geometry->height, 200);

    ASSERT_TRUE(window->moveMouse(100, 120));
    // xev prints both positions on one line, the one in the window first and then "root:(x,y)".
    const auto motion = probe.waitForLine("(100,120)");
    ASSERT_TRUE(motion.has_value()) << probe.report();
    EXPECT_NE(motion->find("root:(" + std::to_string(geometry->x + 100) + "," +
                           std::to_string(geometry->y + 120) + ")"),
              std::string::npos)
        << *motion;

    ASSERT_TRUE(display.type("q"));
    EXPECT_TRUE(probe.waitForLine("keysym 0x71, q").has_value()) << probe.report();
    // The click names no window and lands under the pointer, so it relies on the move above.
    ASSERT_TRUE(display.click());
    EXPECT_TRUE(probe.waitForLine("button 1").has_value()) << probe.report();

    ASSERT_TRUE(window->close());
    EXPECT_TRUE(probe.waitForLine("WM_DELETE_WINDOW").has_value()) << probe.report();
}

TEST(Harness, FindsABoxByItsTitleShootsItAndDismissesItWithReturn) {
    Display display(640, 480);
    ASSERT_TRUE(display.ok()) << display.error();
    // "OK:3" makes the button end xmessage with status 3, and -default lets Return press it.
    Program box(display,
                {"xmessage", "-title", "Error", "-bg", "#ff0000", "-default", "OK", "-buttons",
                 "OK:3", "Something failed"},
                ".");
    const std::vector<Window> boxes = display.findWindowsTitled("Error");
    ASSERT_EQ(boxes.size(), 1u) << box.report();
    // Finding nothing uses up the whole time-out, hence the short one.
    EXPECT_TRUE(display.findWindowsTitled("No such window", 200ms).empty());

    // Text and button cover part of the red, so a third is enough: a 300x90 box has 27000 pixels
    // and needs more than 9000.
    auto mostlyRed = [](const Screenshot& s) {
        return s.count(0, 0, s.width(), s.height(), Pixel{255, 0, 0}) > s.width() * s.height() / 3;
    };
    // A window can be found before it has painted itself, so a single capture might come too
    // early.
    const auto shot = boxes[0].captureUntil(mostlyRed);
    ASSERT_TRUE(shot.has_value());
    EXPECT_TRUE(mostlyRed(*shot));
    const auto geometry = boxes[0].geometry();
    ASSERT_TRUE(geometry.has_value());
    EXPECT_EQ(shot->width(), geometry->width);
    EXPECT_EQ(shot->height(), geometry->height);
    // Black can't be mistaken for the box's red background here.
    EXPECT_EQ(shot->pixel(-1, 0), Pixel{});
    const std::filesystem::path png = artifactDir() / "box.png";
    EXPECT_TRUE(shot->savePng(png));
    EXPECT_GT(std::filesystem::file_size(png), 0u);

    EXPECT_TRUE(boxes[0].sendKey("Return"));
    // Status 3 shows that Return pressed the button, and that the box didn't end some other way.
    EXPECT_EQ(box.waitForExit(5s), exitedWith(3)) << box.report();
    EXPECT_TRUE(display.findWindowsTitled("Error", 200ms).empty());
}

TEST(Harness, ScreenshotReaderRejectsWhatIsNoImage) {
    EXPECT_FALSE(Screenshot::fromXwd("").has_value());
    EXPECT_FALSE(Screenshot::fromXwd(std::string(100, '\0')).has_value());
    // Every 32-bit header field reads as 4294967295, so sizes worked out from them could overflow.
    EXPECT_FALSE(Screenshot::fromXwd(std::string(4096, '\xff')).has_value());
}

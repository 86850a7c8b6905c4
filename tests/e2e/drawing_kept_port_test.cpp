// Nothing drawn is lost, however the shared canvas ends: after a red stroke, each end that comes
// from outside the screen (the window closed and the question answered yes, SIGHUP, SIGTERM,
// the display gone) saves a picture holding the stroke, tells the friend, says on standard
// error where the picture went, and ends with its status; a pictures folder that cannot take
// the picture is said there too; and every quick Ctrl+S is a picture of its own. The times
// are printed for the record.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "linked_pair.h"
#include "saved_pictures.h"

using namespace e2e;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The host's stroke along y = 300 from x = 100 to 300, in red.
bool holdsTheRedStroke(const Screenshot& picture) {
    return picture.count(100, 295, 302, 306, red) > 60;
}

class DrawingKept : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_OWN_NETWORK(); }

    // Both linked; the host picks red from the palette and draws, and the friend's pane over
    // there shows it, so the frames with the stroke have gone both ways.
    void linkAndDrawRed(const Copy& hostCopy) {
        pair.emplace(hostCopy, linuxCopy("join"));
        ASSERT_NO_FATAL_FAILURE(pair->link());
        host().window()->moveMouse(75, 550);
        host().display().mouseDown();
        std::this_thread::sleep_for(300ms);
        host().display().mouseUp();
        stroke(host(), 100, 300, 300, 300);
        host().window()->moveMouse(350, 450);
        ASSERT_TRUE(comesToShow(*join().window(), [](const Screenshot& shot) {
            return shot.count(500, 295, 702, 306, red) > 60;
        })) << join().program().report();
    }

    // The friend shows the ending screen; the seconds from `since` it took (-1: never).
    double friendToldAfter(Clock::time_point since) {
        const auto shot = join().window()->captureUntil(endingShown, 5s);
        return shot && endingShown(*shot) ? secondsSince(since) : -1;
    }

    Running& host() { return pair->host(); }
    Running& join() { return pair->join(); }
    std::optional<LinkedPair> pair;
};

// How an end comes about, and what it ends with.
struct End {
    const char* name;
    std::function<void(Running& host)> make;
    int status;
    const char* line;  // what standard error says first
};

void PrintTo(const End& end, std::ostream* out) { *out << end.name; }

class EndFromOutside : public DrawingKept, public ::testing::WithParamInterface<End> {};

TEST_P(EndFromOutside, SavesTheStrokeTellsTheFriendAndEndsWithItsStatus) {
    ASSERT_NO_FATAL_FAILURE(linkAndDrawRed(linuxCopy("host")));
    const End& end = GetParam();
    const auto started = Clock::now();
    ASSERT_NO_FATAL_FAILURE(end.make(host()));
    const auto status = host().program().waitForExit(10s);
    const double exitSeconds = secondsSince(started);
    const double toldSeconds = friendToldAfter(started);
    const auto saved = filesIn(host().picturesFolder() / "Quillo");
    std::printf("end: %s: %s after %.2f s, friend told after %.2f s, %zu picture(s)\n", end.name,
                status ? describe(*status).c_str() : "none", exitSeconds, toldSeconds,
                saved.size());

    EXPECT_EQ(status, exitedWith(end.status)) << host().program().report();
    EXPECT_GE(toldSeconds, 0) << join().program().report();
    EXPECT_LT(toldSeconds, 2.0);
    ASSERT_EQ(saved.size(), 1u) << host().program().report();
    const Screenshot picture = readPng(saved[0]);
    EXPECT_EQ(picture.width(), 800);
    EXPECT_EQ(picture.height(), 500);
    EXPECT_TRUE(holdsTheRedStroke(picture)) << saved[0];
    const std::string said = host().program().stderrText();
    EXPECT_NE(said.find(std::string(end.line) + " "), std::string::npos) << said;
    EXPECT_NE(said.find(saved[0].filename().string()), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EndFromOutside,
    ::testing::Values(End{"WindowClosed", closeTheWindow, 0, "Your picture was saved as"},
                      End{"Hangup", [](Running& host) { ::kill(host.program().pid(), SIGHUP); }, 0,
                          "Your picture was saved as"},
                      End{"Terminate", [](Running& host) { ::kill(host.program().pid(), SIGTERM); },
                          0, "Your picture was saved as"},
                      End{"DisplayLost", [](Running& host) { host.endDisplay(); }, 1,
                          "The display was lost; your drawing was saved as"}),
    [](const ::testing::TestParamInfo<End>& info) { return std::string(info.param.name); });

// A pictures folder that cannot take the picture, made so in a mount namespace of the copy's
// own: the tests run as root, whom permissions alone do not stop.
struct FolderFault {
    const char* name;
    const char* mount;  // shell lines run with the pictures folder as $1
    const char* why;    // the system's words for the failed write
};

void PrintTo(const FolderFault& fault, std::ostream* out) { *out << fault.name; }

class UnwritableFolder : public DrawingKept, public ::testing::WithParamInterface<FolderFault> {};

TEST_P(UnwritableFolder, IsSaidOnStandardErrorAfterSigterm) {
    const FolderFault& fault = GetParam();
    Copy hostCopy = linuxCopy("host");
    const std::filesystem::path pictures = picturesFolder(hostCopy);
    std::filesystem::create_directories(pictures);
    hostCopy.startedThrough = {"unshare",
                               "-m",
                               "--propagation",
                               "private",
                               "sh",
                               "-c",
                               std::string(fault.mount) + " && exec \"$2\"",
                               "sh",
                               pictures.string()};
    ASSERT_NO_FATAL_FAILURE(linkAndDrawRed(hostCopy));
    ::kill(host().program().pid(), SIGTERM);
    EXPECT_EQ(host().program().waitForExit(10s), exitedWith(0)) << host().program().report();
    const std::string said = host().program().stderrText();
    std::printf("folder %s: %s", fault.name, said.c_str());
    EXPECT_NE(said.find(std::string("Your picture could not be saved: ") + fault.why),
              std::string::npos)
        << said;
    EXPECT_GE(friendToldAfter(Clock::now()), 0) << join().program().report();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UnwritableFolder,
    ::testing::Values(
        FolderFault{"ReadOnly", "mount -t tmpfs -o ro tmpfs \"$1\"", "Read-only file system"},
        FolderFault{"Full",
                    "mount -t tmpfs -o size=64k tmpfs \"$1\" && mkdir \"$1/Quillo\" && "
                    "{ head -c 1M /dev/zero > \"$1/Quillo/.filler\" 2>/dev/null; true; }",
                    "No space left on device"}),
    [](const ::testing::TestParamInfo<FolderFault>& info) { return std::string(info.param.name); });

TEST_F(DrawingKept, EveryQuickCtrlSIsAPictureOfItsOwn) {
    ASSERT_NO_FATAL_FAILURE(linkAndDrawRed(linuxCopy("host")));
    constexpr std::size_t taps = 20;
    // With xdotool's own delay between the chords, 12 ms, as a fast typist's.
    std::vector<std::string> argv = {"xdotool", "key"};
    argv.insert(argv.end(), taps, "ctrl+s");
    const auto started = Clock::now();
    ASSERT_TRUE(host().display().run(argv).ok());
    std::vector<std::filesystem::path> saved;
    for (int tries = 0; tries < 200 && saved.size() < taps; ++tries) {
        std::this_thread::sleep_for(50ms);
        saved = filesIn(host().picturesFolder() / "Quillo");
    }
    std::printf("ctrl+s: %zu taps, %zu pictures after %.2f s\n", taps, saved.size(),
                secondsSince(started));
    EXPECT_EQ(saved.size(), taps);
    for (const auto& file : saved) {
        EXPECT_EQ(file.extension(), ".png") << file;
        EXPECT_TRUE(holdsTheRedStroke(readPng(file))) << file;
    }
    // None more comes of them; "Exit" saves once more.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(filesIn(host().picturesFolder() / "Quillo").size(), taps);
}

}  // namespace

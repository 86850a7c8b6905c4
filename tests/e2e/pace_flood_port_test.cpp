// A real copy of Quillo joining a hostile host played by the test: the host answers the copy's
// word as a copy of Quillo does, runs free for a second, and then floods. What a copy's frames
// could have sent, bunched as a stalled network delivers it, is drawn at once and slows nothing:
// the frames stay at 100 a second, "Exit" ends the program within half a second, the memory
// stays flat. What no copy sends (thousands of messages a frame, megabytes at once, a number
// longer than any message) ends the link as lost within a second, the memory flat too.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "exact_peer.h"
#include "link/drawing_port.h"
#include "link_timing.h"
#include "linked_pair.h"

namespace {

using namespace e2e;
using exactpeer::stateText;
using linktiming::Clock;

constexpr auto frame = 10ms;
constexpr int framesBeforeTheFlood = 100;
constexpr double leastFramesPerSecond = 95;
constexpr auto exitWithin = 500ms;
constexpr auto lostWithin = 1s;
constexpr auto drawnWithin = 500ms;
// The peak memory beyond the copy's before the flood: its buffers are bounded, and a copy that
// kept what came would grow by the flood's 64 MiB. (The ending screen's picture save takes some
// 9 MiB under the sanitizers.)
constexpr long mostGrowthKiB = 16 * 1024;
constexpr std::size_t floodBytes = 64u << 20;

// A copy's two seconds of frames, bunched as a network that stalled delivers them: a segment of
// a line across the friend pane, every two seconds.
constexpr int bunchEvery = 200;
constexpr int bunchedRows[] = {100, 140, 180};
constexpr int segmentX0 = 40, friendPaneLeft = 400;

std::string bunch(int row) {
    std::string bytes = stateText(segmentX0, row, false);
    for (int i = 1; i < bunchEvery; ++i) bytes += stateText(segmentX0 + i, row, true);
    return bytes;
}

// The bytes the host sends in frame `f` from the first free one on: a state each frame, or
// what the flood puts there.
struct Flood {
    const char* name;
    std::function<std::string(int f)> bytesAt;
    bool aCopyCouldSendIt;  // the link holds
    friend void PrintTo(const Flood& flood, std::ostream* out) { *out << flood.name; }
};

const std::string parked = stateText(500, 560, false);

std::string bunchedNow(int f) {
    if (f % bunchEvery != bunchEvery - 1) return "";  // the network holds them back
    const int burst = f / bunchEvery;
    return burst < int(std::size(bunchedRows)) ? bunch(bunchedRows[burst]) : "";
}
std::string thousandsAFrame(int f) {
    if (f < framesBeforeTheFlood) return parked;
    std::string bytes;
    for (int i = 0; i < 5000; ++i) bytes += parked;
    return bytes;
}
std::string megabytesOfStates(int f) {
    if (f != framesBeforeTheFlood) return parked;
    std::string bytes;
    while (bytes.size() < floodBytes) bytes += parked;
    return bytes;
}
std::string anEndlessNumber(int f) {
    return f == framesBeforeTheFlood ? std::string(floodBytes, '7') : parked;
}

// The host's side: takes the joiner, answers its word, then sends a flood's frames while it
// keeps everything the joiner sends. It never ends its side of the link, not even on the close
// notice (a copy would): that must not hold the joiner's Exit either.
class HostileHost {
public:
    explicit HostileHost(const Flood& flood) : flood_(flood) {
        listener_ = exactpeer::listenOnLoopback(DrawingPort);
    }
    ~HostileHost() {
        stop_ = true;
        for (std::thread* thread : {&sender_, &reader_})
            if (thread->joinable()) thread->join();
        for (int fd : {listener_, linked_})
            if (fd >= 0) close(fd);
    }
    bool listening() const { return listener_ >= 0; }

    // Takes the joiner and goes through the first two frames as a copy of Quillo does: its
    // first state at once, then the joiner's word back after the radius of its second. The
    // word, empty when the joiner sent none.
    std::string answerTheWord() {
        linked_ = exactpeer::takeConnection(listener_, 20s);
        if (linked_ < 0) return "";
        // A send that cannot go on within this long gives up: the joiner stopped reading.
        const timeval sendTimeout{2, 0};
        setsockopt(linked_, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
        reader_ = std::thread([this] { read(); });
        sendBytes(parked);
        const auto until = Clock::now() + 10s;
        exactpeer::WireReading reading;
        while (reading.states < 2 && Clock::now() < until) {
            std::this_thread::sleep_for(frame);
            reading = exactpeer::readStateTexts(received(), true);
        }
        if (reading.word.empty()) return "";
        sendBytes(parked + reading.word);
        sender_ = std::thread([this] { sendFrames(); });
        return reading.word;
    }

    // The joiner's whole state texts so far.
    int statesReceived() { return exactpeer::wholeStateTexts(received()); }
    // When the first and the latest frame began that sent other than a single state; nullopt
    // before any did.
    std::optional<Clock::time_point> firstBurst() {
        std::lock_guard<std::mutex> guard(mutex_);
        return firstBurst_;
    }
    std::optional<Clock::time_point> lastBurst() {
        std::lock_guard<std::mutex> guard(mutex_);
        return lastBurst_;
    }

private:
    void sendFrames() {
        auto next = Clock::now();
        for (int f = 0; !stop_; ++f) {
            const std::string bytes = flood_.bytesAt(f);
            if (bytes.size() > parked.size()) {
                std::lock_guard<std::mutex> guard(mutex_);
                lastBurst_ = Clock::now();
                if (!firstBurst_) firstBurst_ = lastBurst_;
            }
            if (!sendBytes(bytes)) return;
            next += frame;
            std::this_thread::sleep_until(next);
        }
    }
    bool sendBytes(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size() && !stop_) {
            const ssize_t n = send(linked_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += std::size_t(n);
        }
        return true;
    }
    void read() {
        char bytes[65536];
        while (!stop_) {
            pollfd readable{linked_, POLLIN, 0};
            if (poll(&readable, 1, 100) <= 0) continue;
            const ssize_t n = recv(linked_, bytes, sizeof bytes, 0);
            if (n <= 0) return;
            std::lock_guard<std::mutex> guard(mutex_);
            received_.append(bytes, std::size_t(n));
        }
    }
    std::string received() {
        std::lock_guard<std::mutex> guard(mutex_);
        return received_;
    }

    Flood flood_;
    int listener_ = -1;
    int linked_ = -1;
    std::atomic<bool> stop_{false};
    std::thread reader_;
    std::thread sender_;
    std::mutex mutex_;
    std::string received_;
    std::optional<Clock::time_point> firstBurst_;
    std::optional<Clock::time_point> lastBurst_;
};

// The segment of a bunch in the friend pane: row - 1, columns segmentX0 .. + bunchEvery - 1.
bool segmentShown(const Screenshot& shot, int row) {
    const int left = friendPaneLeft + segmentX0;
    return inkIn(shot, left, row - 1, left + bunchEvery - 1, row) == bunchEvery - 1;
}

class HostileFloods : public ::testing::TestWithParam<Flood> {
protected:
    void SetUp() override { SKIP_WITHOUT_OWN_NETWORK(); }
};

TEST_P(HostileFloods, SlowNothingAndWhatNoCopySendsEndsTheLink) {
    const Flood& flood = GetParam();
    Running quillo(linuxCopy("quillo"));
    ASSERT_NO_FATAL_FAILURE(quillo.toMenu());
    HostileHost host(flood);
    ASSERT_TRUE(host.listening()) << "is port 46697 taken?";
    ASSERT_NO_FATAL_FAILURE(quillo.joins());
    const std::string word = host.answerTheWord();
    ASSERT_NE(word, "") << "the copy said no word\n" << quillo.program().report();
    ASSERT_NO_FATAL_FAILURE(quillo.toCanvas());
    quillo.window()->moveMouse(500, 560);
    const pid_t pid = quillo.program().pid();
    std::this_thread::sleep_for(framesBeforeTheFlood * frame * 8 / 10);
    const long heldBefore = linktiming::memoryKiB(pid, "VmHWM:");

    if (!flood.aCopyCouldSendIt) {
        const auto floodDue = Clock::now() + 5s;
        while (!host.firstBurst() && Clock::now() < floodDue) std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(host.firstBurst().has_value()) << "the flood never began";
        const auto shot = quillo.window()->captureUntil(endingShown, 5s);
        const auto seconds = std::chrono::duration<double>(Clock::now() - *host.firstBurst());
        const long grewKiB = linktiming::memoryKiB(pid, "VmHWM:") - heldBefore;
        std::printf("%s: the link lost %.2f s after the flood began; peak memory %+ld KiB\n",
                    flood.name, seconds.count(), grewKiB);
        ASSERT_TRUE(shot && endingShown(*shot)) << quillo.program().report();
        EXPECT_LE(seconds, lostWithin);
        EXPECT_LE(grewKiB, mostGrowthKiB);
        EXPECT_TRUE(quillo.key("space"));
        EXPECT_EQ(quillo.program().waitForExit(10s), exitedWith(0)) << quillo.program().report();
        return;
    }

    // Frames counted over the bunches, each bunch drawn whole soon after it came.
    const int statesBefore = host.statesReceived();
    const auto countedFrom = Clock::now();
    double slowestDrawnSeconds = 0;
    for (int row : bunchedRows) {
        const auto shot = quillo.window()->captureUntil(
            [row](const Screenshot& s) { return segmentShown(s, row); }, 5s);
        ASSERT_TRUE(shot && segmentShown(*shot, row)) << "row " << row;
        const auto burst = host.lastBurst();
        ASSERT_TRUE(burst.has_value());
        slowestDrawnSeconds = std::max(
            slowestDrawnSeconds, std::chrono::duration<double>(Clock::now() - *burst).count());
    }
    const double framesPerSecond =
        (host.statesReceived() - statesBefore) /
        std::chrono::duration<double>(Clock::now() - countedFrom).count();
    const long grewKiB = linktiming::memoryKiB(pid, "VmHWM:") - heldBefore;
    ASSERT_TRUE(quillo.window()->moveMouse(750, 550));
    const auto exitAsked = Clock::now();
    ASSERT_TRUE(quillo.display().click());
    const auto status = quillo.program().waitForExit(5s);
    const auto exitSeconds = std::chrono::duration<double>(Clock::now() - exitAsked);
    std::printf(
        "%s: %.1f frames a second, each bunch drawn within %.2f s, Exit after %.2f s, "
        "peak memory %+ld KiB\n",
        flood.name, framesPerSecond, slowestDrawnSeconds, exitSeconds.count(), grewKiB);
    EXPECT_GE(framesPerSecond, leastFramesPerSecond);
    EXPECT_LE(slowestDrawnSeconds, std::chrono::duration<double>(drawnWithin).count());
    EXPECT_EQ(status, exitedWith(0)) << quillo.program().report();
    EXPECT_LE(exitSeconds, exitWithin);
    EXPECT_LE(grewKiB, mostGrowthKiB);
}

INSTANTIATE_TEST_SUITE_P(
    Floods, HostileFloods,
    ::testing::Values(Flood{"ACopysFramesBunched", bunchedNow, true},
                      Flood{"ThousandsOfMessagesAFrame", thousandsAFrame, false},
                      Flood{"MegabytesOfMessagesAtOnce", megabytesOfStates, false},
                      Flood{"AnEndlessNumber", anEndlessNumber, false}),
    [](const ::testing::TestParamInfo<Flood>& info) { return std::string(info.param.name); });

}  // namespace

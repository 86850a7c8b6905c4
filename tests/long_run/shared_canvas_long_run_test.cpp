// Long runs of the shared canvas against a scripted peer:
//   - a soak of 100 000 numbered frames: the screen sends exactly one message per one received
//     and uses each received one exactly once, in its own frame, with its values;
//   - a hostile peer for 10 000 rounds: random bytes, huge and negative numbers, NaN and
//     infinite radii, one-byte dribbles, 64 KB bursts; every round is answered and memory
//     stays flat (the sanitizers report anything else);
//   - no allocation on the screen's thread per frame.
#ifndef _WIN32
#include <unistd.h>
#endif

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "long_run_canvas.h"
#include "support/malloc_hooks.h"

namespace {

using longrun::idleText;
using longrun::LongRun;

constexpr int idleLength = int(sizeof idleText - 1);

// Frame n's dot: a 2 x 2 dot at a place of its own among 59 x 49, in a colour that names n.
struct NumberedDot {
    int x, y;
    COLORREF color;
};
NumberedDot numberedDot(long n) {
    return {2 + 2 * int(n % 59), 1 + 2 * int(n / 59 % 49), COLORREF(n + 1) & 0xFFFFFF};
}

int formatNumbered(char* text, std::size_t room, long n) {
    const NumberedDot dot = numberedDot(n);
    return std::snprintf(text, room, "%d %d 1 %u %u %u 1.000000", dot.x, dot.y,
                         unsigned(dot.color & 0xFF), unsigned(dot.color >> 8 & 0xFF),
                         unsigned(dot.color >> 16 & 0xFF));
}

// The friend pane pixel that frame n's dot must have painted: the dot at canvas
// (W / 2 + x - 1 .. W / 2 + x, y - 1 .. y), stored from canvas column W / 2 + 1 on.
COLORREF paneColorOf(long n) {
    const NumberedDot dot = numberedDot(n);
    HDC pane = SharedCanvasScreen::friendPane();
    return pane->row(dot.y)[dot.x - 1];
}

long residentKb() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
    return long(counters.WorkingSetSize / 1024);
#endif
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

TEST_F(LongRun, SoakOfNumberedFramesUsesEachMessageOnceInOrder) {
    constexpr long frames = 100000;
    start(PeerWaits{});
    char got[1024];
    ASSERT_EQ(receiveSome(got, sizeof got, 5000), std::size_t(idleLength));

    long answered = 0;
    long used = 0;
    char text[128];
    for (long n = 0; n < frames; ++n) {
        const int length = formatNumbered(text, sizeof text, n);
        sendAll(text, std::size_t(length));
        // Exactly one message back for the one sent: the next frame's, and nothing after it.
        const std::size_t received = receiveSome(got, sizeof got, 5000);
        ASSERT_EQ(received, std::size_t(idleLength)) << "frame " << n;
        ASSERT_EQ(std::memcmp(got, idleText, received), 0) << "frame " << n;
        ++answered;
        // Frame n drew message n, in its frame: not the one before, not the one after.
        ASSERT_EQ(paneColorOf(n), numberedDot(n).color) << "frame " << n;
        ++used;
    }
    EXPECT_EQ(answered, frames);
    EXPECT_EQ(used, frames);
    // Each place holds the colour of the last frame that drew there.
    for (long n = frames - 59 * 49; n < frames; ++n) {
        ASSERT_EQ(paneColorOf(n), numberedDot(n).color) << "place of frame " << n;
    }
    std::printf("soak: %ld messages sent, %ld answered, %ld used in order\n", frames, answered,
                used);

    sendAll(canvastest::closeNotice, sizeof canvastest::closeNotice - 1);
    // The close notice ends it: the ending screen, then a key.
    EXPECT_TRUE(canvastest::waitFor([&] {
        txtest::typeText("q");
        return returned.load();
    }));
}

// One round of what a hostile peer sends, into `out` (at most `room` bytes); its length.
std::size_t hostileRound(std::mt19937& random, char* out, std::size_t room, int& kind) {
    auto pick = [&](int below) { return int(random() % unsigned(below)); };
    static const char* const nasty[] = {
        "2147483647 -2147483648 1 999999999999 -5 300 1e38",
        "-99999999999 99999999999 1 255 255 255 340282346638528859811704183484516925440.000000",
        "10 10 1 255 0 0 nan",
        "10 10 1 255 0 0 -nan",
        "10 10 1 0 255 0 inf",
        "10 10 1 0 0 255 -inf",
        "10 10 1 0 0 255 1e39",
        "60 50 1 1 2 3 -1.500000",
        "0 0 2 0 0 0 0.000000",
        "60 50 1 255 255 255 5000.000000",
        "Connection closed",
        "  +7\t-8\n1 1 1 1 0x1p3",
        "12 34",
    };
    kind = pick(7);
    std::size_t length = 0;
    switch (kind) {
        case 0:  // random bytes
            length = 1 + std::size_t(pick(900));
            for (std::size_t i = 0; i < length; ++i) out[i] = char(random());
            break;
        case 1:  // out of range numbers and radii that are no number of pixels
        case 2: {
            const char* text = nasty[pick(int(sizeof nasty / sizeof nasty[0]))];
            length = std::strlen(text);
            std::memcpy(out, text, length);
            break;
        }
        case 3:  // a 64 KB burst of digits, signs, spaces and dots
            length = room < 65536 ? room : 65536;
            for (std::size_t i = 0; i < length; ++i) out[i] = "0123456789 -+.\n"[pick(15)];
            break;
        case 4:  // a well-formed message, sent one byte at a time by the caller
        case 5:  // a well-formed message drawing somewhere, whole
        default:
            length = std::size_t(std::snprintf(out, room, "%d %d %d %d %d %d %f", pick(300) - 30,
                                               pick(250) - 30, pick(2), pick(256), pick(256),
                                               pick(256), double(pick(4000)) / 100.0));
            break;
    }
    return length;
}

TEST_F(LongRun, HostilePeerIsAnsweredEveryRoundAndMemoryStaysFlat) {
    constexpr int rounds = 10000;
    std::mt19937 random(20261221);
    // Short partial waits, so a prefix that never completes costs little.
    start(PeerWaits{10000, 5});
    // Dribbles go out a byte at a time, not gathered by the sender.
    const int noDelay = 1;
    setsockopt(peerSide, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    static char got[1 << 16];
    static char burst[1 << 16];
    ASSERT_GT(receiveSome(got, sizeof got, 5000), 0u);

    const std::string closeNoticePrefix = "Connection closed";
    bool afterNoticePrefix = false;
    long frames = 0;
    long startKb = 0;
    const auto began = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) {
        if (round == 500) startKb = residentKb();  // after the first rounds have warmed up
        int kind = 0;
        const std::size_t length = hostileRound(random, burst, sizeof burst, kind);
        // "Connection closed" and a next round that begins with a line break are, when the
        // screen reads both at once, the whole close notice: a peer that ends the link. This
        // peer never ends it, so the break becomes a space.
        if (afterNoticePrefix && burst[0] == '\n') burst[0] = ' ';
        afterNoticePrefix = length == closeNoticePrefix.size() &&
                            std::memcmp(burst, closeNoticePrefix.data(), length) == 0;
        if (kind == 4) {
            for (std::size_t i = 0; i < length; ++i) sendAll(burst + i, 1);
        } else {
            sendAll(burst, length);
        }
        // Answered: at least one frame's message comes back. The screen's messages end in the
        // one "." of its radius, so the dots count the frames.
        // Within the link's silence bound, as any waiting peer would.
        std::size_t received = receiveSome(got, sizeof got, 10000);
        ASSERT_GT(received, 0u) << "round " << round << " (kind " << kind << ") not answered; "
                                << "the screen has " << (returned ? "" : "not ") << "returned, "
                                << "redraw lock " << txtest::redrawLockCount() << ", " << frames
                                << " frames so far";
        // A burst may feed several frames: their messages come now or with the next rounds.
        while (received > 0) {
            for (std::size_t i = 0; i < received; ++i) frames += got[i] == '.' ? 1 : 0;
            received = receiveSome(got, sizeof got, 0);
        }
        ASSERT_FALSE(returned.load()) << "the screen ended at round " << round;
    }
    const long endKb = residentKb();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("hostile peer: %d rounds, %ld frames answered in %.1f s; RSS %ld kB -> %ld kB\n",
                rounds, frames, seconds, startKb, endKb);
    EXPECT_GE(frames, rounds);
    EXPECT_LE(endKb - startKb, 5 * 1024) << "memory grew";
}

#if defined(QUILLO_HAS_MALLOC_HOOKS)
std::atomic<bool> countingAllocations{false};
std::atomic<long> screenAllocations{0};
thread_local bool onScreenThread = false;

void countAllocation(const volatile void*, std::size_t) {
    if (onScreenThread && countingAllocations.load()) ++screenAllocations;
}
void ignoreFree(const volatile void*) {}
#endif

TEST_F(LongRun, FramesAllocateNothingOnTheScreensThread) {
#if !defined(QUILLO_HAS_MALLOC_HOOKS)
    GTEST_SKIP() << "allocations are counted through AddressSanitizer's hooks";
#else
    __sanitizer_install_malloc_and_free_hooks(countAllocation, ignoreFree);
    start(PeerWaits{}, [] { onScreenThread = true; });
    char got[1024];
    char text[128];
    ASSERT_GT(receiveSome(got, sizeof got, 5000), 0u);
    for (long n = 0; n < 3000; ++n) {
        if (n == 1000) countingAllocations = true;  // fonts and glyphs are made by then
        const int length = formatNumbered(text, sizeof text, n);
        sendAll(text, std::size_t(length));
        ASSERT_GT(receiveSome(got, sizeof got, 5000), 0u) << "frame " << n;
    }
    countingAllocations = false;
    EXPECT_EQ(screenAllocations.load(), 0) << "allocations in 2000 frames";
    __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
#endif
}

}  // namespace

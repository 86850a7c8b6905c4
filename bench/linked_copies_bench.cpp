// Two real copies of Quillo, linked, each on its own Xvfb display and in a network namespace of
// its own, joined by a forwarder that delays each direction by half the round trip. For each
// round trip it measures, beside the bare paced exchange (two small programs that only send,
// receive and sleep to the same 10 ms deadlines, through the same forwarder) in the same run:
//   - frames per second per side (state messages through the forwarder) and CPU per copy
//     (utime + stime from /proc), idle and while both users draw;
//   - the time from a press on one display to the dot in its own pane and in the other
//     display's pixels (the brush grown first, so that its ring leaves the pixel looked at);
//   - the rate against the lock-step's ceiling min(100, 2 / round trip);
//   - start-up (start to the first splash pixel on screen) and peak RSS (VmHWM) per session;
//   - Quillo hosting a peer that follows the original wire exactly through the same forwarder:
//     frames per second, CPU, and a press to the own pane's dot and to the peer's having it.
//
//   linked_copies_bench --quillo build-rel/quillo [--seconds 10] [--runs 3]
//                       [--round-trips 0,5,20,50] [--presses 20] [--say-phases 1]
// --say-phases 1 writes a line to stderr as each measured phase of the copies begins, with their
// process ids, so that a profiler can be attached to them for that phase.
// Needs root (network namespaces), Xvfb, xdotool and the XTest extension.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "delay_forwarder.h"
#include "exact_peer.h"
#include "harness.h"
#include "link/peer_messages.h"
#include "link_timing.h"
#include "platform/win_sockets.h"
#include "x_probe.h"

namespace {

using linktiming::Clock;
using linktiming::cpuSeconds;
using linktiming::median;
using namespace std::chrono_literals;
constexpr int kPort = 46697;

// --- Bare paced exchange --------------------------------------------------------------------

// One side of the exchange with nothing drawn: send, wait for the peer's message, sleep to the
// next deadline 10 ms after the last.
int runBareSide(bool host) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET linked = INVALID_SOCKET;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kPort);
    if (host) {
        const SOCKET listening = socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        setsockopt(listening, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        if (bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listening, 1) != 0) {
            std::perror("bare host");
            return 1;
        }
        linked = accept(listening, nullptr, nullptr);
    } else {
        address.sin_addr.s_addr = inet_addr("127.0.0.1");
        for (int attempt = 0; attempt < 1000 && linked == INVALID_SOCKET; ++attempt) {
            linked = socket(AF_INET, SOCK_STREAM, 0);
            if (connect(linked, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                closesocket(linked);
                linked = INVALID_SOCKET;
                std::this_thread::sleep_for(10ms);
            }
        }
    }
    if (linked == INVALID_SOCKET) return 1;
    const int on = 1;
    setsockopt(linked, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    PeerInbox inbox;
    auto deadline = Clock::now();
    for (int frame = 0;; ++frame) {
        sendStateMessage(linked, frame % 400, 200, false, 0xFFFFFF, 1.0f);
        StateMessage message;
        if (receivePeerMessage(linked, inbox, message) != PeerEvent::State) break;
        deadline += 10ms;
        if (deadline < Clock::now() - 10ms) deadline = Clock::now();
        std::this_thread::sleep_until(deadline);
    }
    return 0;
}

// --- Measuring processes ----------------------------------------------------------------------

struct Rates {
    double framesPerSecond = 0;  // the slower direction
    double cpuPercentHost = 0;
    double cpuPercentJoiner = 0;
};

// Frames and CPU over `seconds` of a running link.
Rates measure(const DelayForwarder& forwarder, pid_t host, pid_t joiner, double seconds) {
    const long m0[2] = {forwarder.messages(Direction::JoinerToHost),
                        forwarder.messages(Direction::HostToJoiner)};
    const double c0[2] = {cpuSeconds(host), cpuSeconds(joiner)};
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const long m1[2] = {forwarder.messages(Direction::JoinerToHost),
                        forwarder.messages(Direction::HostToJoiner)};
    Rates rates;
    rates.framesPerSecond = double(std::min(m1[0] - m0[0], m1[1] - m0[1])) / elapsed;
    rates.cpuPercentHost = 100.0 * (cpuSeconds(host) - c0[0]) / elapsed;
    rates.cpuPercentJoiner = 100.0 * (cpuSeconds(joiner) - c0[1]) / elapsed;
    return rates;
}

// Runs argv in a network namespace of its own with its loopback up; the pid stays the same.
std::vector<std::string> inOwnNamespace(std::vector<std::string> argv) {
    std::vector<std::string> wrapped = linktiming::ownNamespacePrefix();
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

// --- Driving the program ----------------------------------------------------------------------

const e2e::Pixel black{0, 0, 0};
const e2e::Pixel white{255, 255, 255};
const e2e::Pixel red{255, 0, 0};
const e2e::Pixel green{100, 200, 150};
const e2e::Pixel consoleGrey{192, 192, 192};
const e2e::Pixel buttonFace{199, 199, 199};

bool menuShown(const e2e::Screenshot& shot) {
    return e2e::near(shot.pixel(301, 103), buttonFace, 40) && shot.pixel(299, 103) == black;
}
bool waitingShown(const e2e::Screenshot& shot) {
    return !menuShown(shot) && shot.count(100, 250, 700, 350, green, 30) > 100;
}
bool promptShown(const e2e::Screenshot& shot) {
    return !menuShown(shot) && shot.count(0, 0, 100, 24, consoleGrey, 40) > 10;
}
bool canvasShown(const e2e::Screenshot& shot) {
    return e2e::near(shot.pixel(400, 250), green) && shot.pixel(25, 550) == white &&
           shot.pixel(75, 550) == red;
}

bool pressUntil(const e2e::Display& display, const e2e::Window& window, int x, int y,
                const std::function<bool(const e2e::Screenshot&)>& next) {
    window.moveMouse(x, y);
    display.mouseDown();
    const auto shot = window.captureUntil(next, 10s);
    display.mouseUp();
    return shot && next(*shot);
}

std::filesystem::path workDirectory(const std::filesystem::path& pictures,
                                    const std::string& name) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("quillo-bench-" + std::to_string(getpid())) / name;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "QuilloConfig.cfg") << "0";
    for (const char* picture : {"cursor.bmp", "config.sys"}) {
        std::filesystem::copy_file(pictures / picture, dir / picture,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    return dir;
}

// How often the drawing hands move the pointer (--move-every-us).
std::chrono::microseconds moveEvery{5000};

bool sayPhases = false;

void sayPhase(const char* phase, pid_t host, pid_t joiner) {
    if (!sayPhases) return;
    std::fprintf(stderr, "phase %s host %d joiner %d\n", phase, int(host), int(joiner));
    std::fflush(stderr);
}

// Grows the brush of the copy on `display` with no delay for a moment: held "+" grows it by
// frames, and a lock-step copy at a distance runs too few of them while it is held.
void growBrushWithNoDelay(DelayForwarder& forwarder, const e2e::Display& display,
                          std::int64_t oneWayUs) {
    const auto inFlight = std::chrono::microseconds(2 * oneWayUs) + 200ms;
    forwarder.setOneWayDelay(0);
    std::this_thread::sleep_for(inFlight);
    linktiming::growBrush(display);
    forwarder.setOneWayDelay(oneWayUs);
    std::this_thread::sleep_for(inFlight + 300ms);
}

struct SessionFigures {
    Rates bare, idle, drawing;
    double ownPressMs = NAN;     // press to the dot in the own pane
    double friendPressMs = NAN;  // press to the dot in the friend's display
    double startupMs = NAN;
    double peakRssMiB = NAN;
    bool ok = false;
};

// Start to the first pixel of the splash picture on screen (the window covers the 800 x 600
// screen at its origin), in ms.
double startupToFirstFrame(const e2e::Display& display, const Clock::time_point started) {
    XProbe eye(display.name());
    while (Clock::now() - started < 10s) {
        for (const auto& [x, y] : {std::pair{400, 300}, std::pair{200, 200}, std::pair{600, 400}}) {
            const auto value = eye.pixel(x, y);
            if (value && *value != 0x000000ul && *value != 0xFFFFFFul) {
                return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
            }
        }
        std::this_thread::sleep_for(1ms);
    }
    return NAN;
}

SessionFigures runSession(const std::string& quillo, const std::string& self, double roundTripMs,
                          double seconds, int presses) {
    SessionFigures figures;
    const std::filesystem::path pictures = std::filesystem::path(quillo).parent_path();
    e2e::Display hostDisplay(800, 600);
    e2e::Display joinDisplay(800, 600);
    if (!hostDisplay.ok() || !joinDisplay.ok()) {
        std::fprintf(stderr, "no display: %s %s\n", hostDisplay.error().c_str(),
                     joinDisplay.error().c_str());
        return figures;
    }
    const auto oneWayUs = std::int64_t(roundTripMs * 500.0);

    {  // The bare paced exchange, through the same forwarder.
        DelayForwarder forwarder(oneWayUs);
        e2e::Program host(hostDisplay, inOwnNamespace({self, "--bare", "host"}), pictures, {},
                          "bare-host");
        e2e::Program joiner(joinDisplay, inOwnNamespace({self, "--bare", "join"}), pictures, {},
                            "bare-join");
        std::this_thread::sleep_for(300ms);
        if (!forwarder.listenIn(joiner.pid(), kPort) ||
            !forwarder.linkTo(host.pid(), kPort, 5000)) {
            std::fprintf(stderr, "the bare exchange did not link\n");
            return figures;
        }
        std::this_thread::sleep_for(1s);
        figures.bare = measure(forwarder, host.pid(), joiner.pid(), seconds);
    }

    DelayForwarder forwarder(oneWayUs);
    const auto started = Clock::now();
    e2e::Program host(hostDisplay, inOwnNamespace({quillo}), workDirectory(pictures, "host"), {},
                      "host");
    figures.startupMs = startupToFirstFrame(hostDisplay, started);
    e2e::Program joiner(joinDisplay, inOwnNamespace({quillo}), workDirectory(pictures, "join"), {},
                        "join");
    // Generous: on a loaded machine a window can take seconds to be found.
    const auto hostWindow = host.findWindow(30s);
    const auto joinWindow = joiner.findWindow(30s);
    if (!hostWindow || !joinWindow) {
        std::fprintf(stderr, "no window: %s %s\n", host.report().c_str(), joiner.report().c_str());
        return figures;
    }
    hostWindow->sendKey("Escape");
    joinWindow->sendKey("Escape");
    const auto hostMenu = hostWindow->captureUntil(menuShown, 20s);
    const auto joinMenu = joinWindow->captureUntil(menuShown, 20s);
    if (!hostMenu || !menuShown(*hostMenu) || !joinMenu || !menuShown(*joinMenu)) {
        if (hostMenu) hostMenu->savePng(e2e::artifactDir() / "host-no-menu.png");
        if (joinMenu) joinMenu->savePng(e2e::artifactDir() / "join-no-menu.png");
        std::fprintf(stderr, "no menu (see %s)\n", e2e::artifactDir().c_str());
        return figures;
    }
    if (!forwarder.listenIn(joiner.pid(), kPort) ||
        !pressUntil(hostDisplay, *hostWindow, 400, 125, waitingShown) ||
        !pressUntil(joinDisplay, *joinWindow, 400, 185, promptShown)) {
        std::fprintf(stderr, "could not reach the waiting host and the joiner's prompt\n");
        return figures;
    }
    joinDisplay.type("127.0.0.1");
    joinDisplay.key("Return");
    const bool linked = forwarder.linkTo(host.pid(), kPort, 5000);
    const auto hostCanvas = hostWindow->captureUntil(canvasShown, 10s);
    const auto joinCanvas = joinWindow->captureUntil(canvasShown, 10s);
    if (!linked || !hostCanvas || !canvasShown(*hostCanvas) || !joinCanvas ||
        !canvasShown(*joinCanvas)) {
        std::fprintf(stderr, "the copies did not link\n");
        return figures;
    }
    hostWindow->moveMouse(600, 300);
    joinWindow->moveMouse(600, 300);
    std::this_thread::sleep_for(1s);
    sayPhase("idle", host.pid(), joiner.pid());
    figures.idle = measure(forwarder, host.pid(), joiner.pid(), seconds);
    {
        linktiming::DrawingHands hands(hostDisplay, joinDisplay, moveEvery);
        std::this_thread::sleep_for(300ms);
        sayPhase("drawing", host.pid(), joiner.pid());
        figures.drawing = measure(forwarder, host.pid(), joiner.pid(), seconds);
    }
    growBrushWithNoDelay(forwarder, hostDisplay, oneWayUs);
    const linktiming::PressTimes times =
        linktiming::pressAndSee(hostDisplay, joinDisplay, presses, 2);
    figures.ownPressMs = median(times.ownMs);
    figures.friendPressMs = median(times.friendMs);
    figures.peakRssMiB = double(std::max(linktiming::memoryKiB(host.pid(), "VmHWM:"),
                                         linktiming::memoryKiB(joiner.pid(), "VmHWM:"))) /
                         1024.0;
    figures.ok = true;
    return figures;
}

struct ExactPeerFigures {
    double framesPerSecond = NAN;  // Quillo's state messages to the peer
    double cpuPercent = NAN;       // Quillo's, idle
    double ownPressMs = NAN;
    double peerHasPressMs = NAN;  // press to the pressed state's arrival at the peer
    bool ok = false;
};

// Quillo hosting a peer that follows the original wire exactly (tests/e2e/exact_peer.h, every
// frame 10 ms), the two joined through the forwarder inside Quillo's own namespace.
ExactPeerFigures runExactPeerSession(const std::string& quillo, const e2e::Display& display,
                                     double roundTripMs, double seconds, int presses) {
    ExactPeerFigures figures;
    const std::filesystem::path pictures = std::filesystem::path(quillo).parent_path();
    e2e::Program host(display, inOwnNamespace({quillo}), workDirectory(pictures, "exact"), {},
                      "exact-host");
    const auto window = host.findWindow(30s);
    if (!window) return figures;
    window->sendKey("Escape");
    const auto menu = window->captureUntil(menuShown, 20s);
    if (!menu || !menuShown(*menu) || !pressUntil(display, *window, 400, 125, waitingShown)) {
        std::fprintf(stderr, "the exact peer's host did not wait\n");
        return figures;
    }
    const auto oneWayUs = std::int64_t(roundTripMs * 500.0);
    DelayForwarder forwarder(oneWayUs);
    exactpeer::ExactPeer peer(false);
    const int peerSocket = socketInNamespaceOf(host.pid());
    const sockaddr_in forwarderAddress = exactpeer::loopback(kPort + 1);
    if (!forwarder.listenIn(host.pid(), kPort + 1) ||
        connect(peerSocket, reinterpret_cast<const sockaddr*>(&forwarderAddress),
                sizeof forwarderAddress) != 0 ||
        !forwarder.linkTo(host.pid(), kPort, 5000)) {
        std::fprintf(stderr, "the exact peer did not link\n");
        return figures;
    }
    peer.adopt(peerSocket);
    peer.play();
    const auto canvas = window->captureUntil(canvasShown, 10s);
    if (!canvas || !canvasShown(*canvas)) return figures;
    window->moveMouse(600, 300);
    std::this_thread::sleep_for(1s);
    const long m0 = forwarder.messages(Direction::HostToJoiner);
    const double c0 = cpuSeconds(host.pid());
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    figures.framesPerSecond = double(forwarder.messages(Direction::HostToJoiner) - m0) / elapsed;
    figures.cpuPercent = 100.0 * (cpuSeconds(host.pid()) - c0) / elapsed;
    growBrushWithNoDelay(forwarder, display, oneWayUs);
    // Asked first for each point before its press: the presses the peer had by then.
    int pressesBefore = 0;
    std::pair<int, int> point{-1, -1};
    const linktiming::PressTimes times =
        linktiming::pressAndSee(display, presses, 2, 0, [&](int x, int y) {
            if (point != std::pair{x, y}) {
                point = {x, y};
                pressesBefore = peer.pressesReceived();
                return false;
            }
            return peer.pressesReceived() > pressesBefore;
        });
    figures.ownPressMs = median(times.ownMs);
    figures.peerHasPressMs = median(times.friendMs);
    figures.ok = true;
    return figures;
}

std::vector<double> parseList(const std::string& text) {
    std::vector<double> values;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) values.push_back(std::atof(item.c_str()));
    return values;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options = {
        {"--quillo", "quillo"},         {"--seconds", "10"}, {"--runs", "3"},
        {"--round-trips", "0,5,20,50"}, {"--presses", "20"}, {"--say-phases", "0"},
        {"--move-every-us", "5000"}};
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--bare")
            return runBareSide(std::string(argv[i + 1]) == "host");
        options[argv[i]] = argv[i + 1];
    }
    const std::string quillo = std::filesystem::absolute(options["--quillo"]).string();
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    const double seconds = std::atof(options["--seconds"].c_str());
    const int runs = std::atoi(options["--runs"].c_str());
    const int presses = std::atoi(options["--presses"].c_str());
    sayPhases = options["--say-phases"] == "1";
    moveEvery =
        std::chrono::microseconds(std::max(100, std::atoi(options["--move-every-us"].c_str())));

    std::printf("%s, %d runs of %.0f s per figure; medians\n", quillo.c_str(), runs, seconds);
    // press own / friend: from a press to the dot in the own pane and in the friend's display;
    // exact peer: Quillo hosting a peer that follows the original wire exactly, its frames, its
    // CPU, and a press to the dot in the own pane / to the pressed state at the peer.
    std::printf("%6s | %14s | %14s %12s | %14s %12s | %8s %8s | %15s | %8s %7s | %27s\n", "rtt ms",
                "bare fps cpu%", "idle fps", "cpu% h/j", "drawing fps", "cpu% h/j", "ceiling",
                "ratio", "press own/friend", "start ms", "RSS MiB",
                "exact peer: fps cpu% own/peer");
    for (const double roundTrip : parseList(options["--round-trips"])) {
        std::vector<double> col[16];
        for (int run = 0; run < runs; ++run) {
            const SessionFigures f = runSession(quillo, self, roundTrip, seconds, presses);
            if (!f.ok) {
                std::fprintf(stderr, "run %d at %.0f ms failed\n", run + 1, roundTrip);
                continue;
            }
            double values[] = {f.bare.framesPerSecond,
                               (f.bare.cpuPercentHost + f.bare.cpuPercentJoiner) / 2,
                               f.idle.framesPerSecond,
                               f.idle.cpuPercentHost,
                               f.idle.cpuPercentJoiner,
                               f.drawing.framesPerSecond,
                               f.drawing.cpuPercentHost,
                               f.drawing.cpuPercentJoiner,
                               f.friendPressMs,
                               f.startupMs,
                               f.peakRssMiB,
                               f.ownPressMs,
                               NAN,
                               NAN,
                               NAN,
                               NAN};
            {
                e2e::Display display(800, 600);
                const ExactPeerFigures exact =
                    runExactPeerSession(quillo, display, roundTrip, seconds, presses);
                if (exact.ok) {
                    values[12] = exact.framesPerSecond;
                    values[13] = exact.cpuPercent;
                    values[14] = exact.ownPressMs;
                    values[15] = exact.peerHasPressMs;
                }
            }
            for (std::size_t k = 0; k < std::size(values); ++k) col[k].push_back(values[k]);
            std::fprintf(stderr,
                         "  run %d rtt %.0f: bare %.1f fps %.2f%%; idle %.1f fps %.1f/%.1f%%; "
                         "drawing %.1f fps %.1f/%.1f%%; press own %.1f friend %.1f ms; start "
                         "%.0f ms; %.1f MiB; exact peer %.1f fps %.2f%% own %.1f peer %.1f ms\n",
                         run + 1, roundTrip, values[0], values[1], values[2], values[3], values[4],
                         values[5], values[6], values[7], values[11], values[8], values[9],
                         values[10], values[12], values[13], values[14], values[15]);
        }
        const double ceiling = roundTrip > 0 ? std::min(100.0, 2000.0 / roundTrip) : 100.0;
        const double drawingFps = median(col[5]);
        std::printf(
            "%6.0f | %6.1f %6.2f%% | %6.1f %5.1f/%5.1f%% | %6.1f %5.1f/%5.1f%% | %8.1f %8.3f | "
            "%7.1f/%7.1f | %8.0f %7.1f | %6.1f %6.2f%% %6.1f/%6.1f\n",
            roundTrip, median(col[0]), median(col[1]), median(col[2]), median(col[3]),
            median(col[4]), drawingFps, median(col[6]), median(col[7]), ceiling,
            drawingFps / ceiling, median(col[11]), median(col[8]), median(col[9]), median(col[10]),
            median(col[12]), median(col[13]), median(col[14]), median(col[15]));
        std::fflush(stdout);
    }
    std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                ("quillo-bench-" + std::to_string(getpid())));
    return 0;
}

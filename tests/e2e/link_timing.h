// What the linked-copies tests and benchmark measure on running copies: CPU and memory from
// /proc, medians, the drawing hands, and the time from a press on one display to the dot in
// the pixels of the own pane and of the friend's display (read through XProbe, at once).
// Displays are 800 x 600 with the program's window at their origin, so client and root
// coordinates are the same.
//
//   DrawingHands hands(hostDisplay, joinDisplay);          // both circle in their own panes
//   PressTimes t = pressAndSee(hostDisplay, joinDisplay, 20, 1);
//   median(t.ownMs);  median(t.friendMs);
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "x_probe.h"

namespace linktiming {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

inline double median(std::vector<double> values) {
    if (values.empty()) return NAN;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// CPU seconds (user + system, all threads) the process has used so far.
inline double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = all.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(all.substr(close + 2));
    std::string field;
    double utime = 0;
    double stime = 0;
    // Fields from the state (3rd) on: utime is the 14th, stime the 15th.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14) utime = std::atof(field.c_str());
        if (index == 15) stime = std::atof(field.c_str());
    }
    return (utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// A memory figure of /proc/<pid>/status in KiB ("VmRSS:" now, "VmHWM:" the peak so far);
// 0 when the process is gone.
inline long memoryKiB(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + field.size());
    }
    return 0;
}

// Run before a program's own argv: a network namespace of its own with its loopback up, the
// pid staying the program's.
inline std::vector<std::string> ownNamespacePrefix() {
    return {"unshare", "-n", "sh", "-c", "ip link set lo up && exec \"$0\" \"$@\""};
}

// Both users hold the button and circle in their own panes, a new position every `moveEvery`
// (5 ms is an ordinary mouse, 1 ms one that reports a thousand times a second).
class DrawingHands {
public:
    DrawingHands(const e2e::Display& a, const e2e::Display& b,
                 std::chrono::microseconds moveEvery = 5000us) {
        for (const e2e::Display* display : {&a, &b}) {
            hands_.emplace_back([this, moveEvery, name = display->name()] {
                XProbe hand(name);
                hand.movePointer(200, 250);
                hand.setLeftButton(true);
                for (int step = 0; !stop_; ++step) {
                    const double angle = step * 0.05 * double(moveEvery.count()) / 5000.0;
                    hand.movePointer(200 + int(120 * std::cos(angle)),
                                     250 + int(120 * std::sin(angle)));
                    std::this_thread::sleep_for(moveEvery);
                }
                hand.setLeftButton(false);
            });
        }
    }
    ~DrawingHands() {
        stop_ = true;
        for (std::thread& hand : hands_) hand.join();
    }
    DrawingHands(const DrawingHands&) = delete;
    DrawingHands& operator=(const DrawingHands&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> hands_;
};

// Milliseconds from each press to its dot in the own pane and at the friend.
struct PressTimes {
    std::vector<double> ownMs;
    std::vector<double> friendMs;
};

constexpr unsigned long blackPixel = 0x000000ul;
constexpr int friendPaneLeft = 400;

// Holds "+" long enough for the brush to grow from radius 1 to well beyond 4 at 100 frames a
// second, so that its ring leaves the pixel the presses look at black (pressAndSee's inset 2).
inline void growBrush(const e2e::Display& display) {
    XProbe hand(display.name());
    hand.movePointer(675, 525);
    hand.setLeftButton(true);
    std::this_thread::sleep_for(200ms);
    hand.setLeftButton(false);
}

// Presses at fresh points of the own pane of `hand`'s display (a row of ten 30 pixels apart
// from `firstPoint` on, rows 30 apart), each until the dot shows in the own pane and
// `friendHas` says the friend has it too, or 2 s went. The dot is looked for `inset` pixels up
// and left of the press: 1 for the brush of radius 1, 2 for one grown beyond 4 (growBrush),
// whose ring leaves that pixel black. `friendHas(x, y)` is asked for a press at (x, y) before
// the press (when it must be false, or the point is left out, as one the own pane has inked
// is) and then again and again after it.
inline PressTimes pressAndSee(const e2e::Display& handDisplay, int presses, int inset,
                              int firstPoint, const std::function<bool(int x, int y)>& friendHas) {
    XProbe hand(handDisplay.name());
    XProbe ownEye(handDisplay.name());
    PressTimes times;
    std::mt19937 random(20261221);
    std::uniform_int_distribution<int> phase(0, 60'000);
    for (int i = firstPoint; i < firstPoint + presses; ++i) {
        const int x = 40 + (i % 10) * 30;
        const int y = 60 + (i / 10) * 30 % 400;
        hand.movePointer(x, y);
        std::this_thread::sleep_for(60ms);  // the pointer image settles on the other side
        // Pressed at a random moment of the frame: a fixed cadence would lock the presses to
        // one phase of the frames, and the median would be that phase's, not the typical.
        std::this_thread::sleep_for(std::chrono::microseconds(phase(random)));
        if (ownEye.pixel(x - inset, y - inset) != blackPixel || friendHas(x, y)) continue;
        hand.setLeftButton(true);
        const auto pressed = Clock::now();
        const auto since = [&] {
            return std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
        };
        double own = NAN, seen = NAN;
        while ((std::isnan(own) || std::isnan(seen)) && Clock::now() - pressed < 2s) {
            if (std::isnan(own) &&
                ownEye.pixel(x - inset, y - inset).value_or(blackPixel) != blackPixel)
                own = since();
            if (std::isnan(seen) && friendHas(x, y)) seen = since();
        }
        hand.setLeftButton(false);
        if (!std::isnan(own)) times.ownMs.push_back(own);
        if (!std::isnan(seen)) times.friendMs.push_back(seen);
        std::this_thread::sleep_for(40ms);
    }
    return times;
}

// The same, the friend a copy on `friendDisplay` whose friend pane shows the dot.
inline PressTimes pressAndSee(const e2e::Display& handDisplay, const e2e::Display& friendDisplay,
                              int presses, int inset, int firstPoint = 0) {
    XProbe friendEye(friendDisplay.name());
    return pressAndSee(handDisplay, presses, inset, firstPoint, [&](int x, int y) {
        return friendEye.pixel(friendPaneLeft + x - inset, y - inset).value_or(blackPixel) !=
               blackPixel;
    });
}

}  // namespace linktiming

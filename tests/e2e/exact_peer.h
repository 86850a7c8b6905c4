// A peer that follows the original wire exactly, played by the test on a real socket: each frame
// it sends one state text (never a word), then blocks until one whole message of the other
// side's has come, then sleeps a frame; now and then it pauses longer, as a slow machine does,
// so that a side that does not wait for it shows as messages run ahead. It keeps every byte the
// other side sent, to be read back with readStateTexts.
//
//   ExactPeer peer;  peer.listen(port) or peer.connect(port);  peer.take(20s);  peer.play();
//   ... peer.finished(10s);  readStateTexts(peer.received(), ...);  peer.mostAhead();
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace exactpeer {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

inline constexpr char closeNotice[] = "Connection closed\n";
// The word a copy may add after the radius of its first message: a space, a letter, and at
// most this many printable ASCII characters more.
inline constexpr int mostWordTail = 15;

// What a stream of bytes held, read as a lock-step sender's messages.
struct WireReading {
    int states = 0;                // whole state texts
    bool closeNoticeLast = false;  // the close notice, once, after the last of them
    std::string word;              // the word after the first state text, if one came
    std::string fault;             // empty when every byte was one of these; else where not
};

// The state text that starts at `at`, if one does, exactly as "%d %d %d %d %d %d %f" prints
// it; its length, or 0.
inline std::size_t stateTextAt(const std::string& bytes, std::size_t at) {
    long fields[6];
    std::size_t end = at;
    for (long& field : fields) {
        std::size_t digits = end + (end < bytes.size() && bytes[end] == '-' ? 1 : 0);
        const std::size_t first = digits;
        while (digits < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[digits])))
            ++digits;
        if (digits == first || digits - first > 10 || digits >= bytes.size() ||
            bytes[digits] != ' ')
            return 0;
        field = std::strtol(bytes.c_str() + end, nullptr, 10);
        end = digits + 1;
    }
    std::size_t radius = end + (end < bytes.size() && bytes[end] == '-' ? 1 : 0);
    while (radius < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[radius])))
        ++radius;
    if (radius >= bytes.size() || bytes[radius] != '.' || radius + 7 > bytes.size()) return 0;
    const std::size_t length = radius + 7 - at;
    // Printed again from what was read: the same bytes, or they were not printed so.
    char again[160];
    std::snprintf(again, sizeof again, "%ld %ld %ld %ld %ld %ld %f", fields[0], fields[1],
                  fields[2], fields[3], fields[4], fields[5],
                  double(std::strtof(bytes.substr(end, length - (end - at)).c_str(), nullptr)));
    return bytes.compare(at, length, again) == 0 ? length : 0;
}

// Reads `bytes` as state texts, one after the other, and at most one close notice at the end;
// when `wordAfterFirst`, the first state text may be followed by one word.
inline WireReading readStateTexts(const std::string& bytes, bool wordAfterFirst) {
    WireReading reading;
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.compare(at, std::string::npos, closeNotice) == 0) {
            reading.closeNoticeLast = true;
            return reading;
        }
        const std::size_t length = stateTextAt(bytes, at);
        if (length == 0) {
            reading.fault = "not a state text at byte " + std::to_string(at) + ": \"" +
                            bytes.substr(at, 60) + "\"";
            return reading;
        }
        at += length;
        if (++reading.states == 1 && wordAfterFirst) {
            // The shortest word after which the rest reads whole: the next state text may
            // begin with digits a word could hold too.
            for (int tail = 0; tail <= mostWordTail; ++tail) {
                const std::size_t end = at + 2 + std::size_t(tail);
                if (end > bytes.size() || bytes[at] != ' ' ||
                    !std::isalpha(static_cast<unsigned char>(bytes[at + 1])) ||
                    !std::all_of(bytes.begin() + long(at) + 2, bytes.begin() + long(end),
                                 [](char c) { return c >= 0x20 && c <= 0x7e; }))
                    continue;
                const WireReading rest = readStateTexts(bytes.substr(end), false);
                if (!rest.fault.empty()) continue;
                reading.word = bytes.substr(at, end - at);
                reading.states += rest.states;
                reading.closeNoticeLast = rest.closeNoticeLast;
                return reading;
            }
        }
    }
    return reading;
}

// Whole state texts in the bytes so far: each has one '.' with its six decimals after it.
inline int wholeStateTexts(const std::string& bytes) {
    int whole = 0;
    for (std::size_t at = bytes.find('.'); at != std::string::npos; at = bytes.find('.', at + 1))
        whole += at + 6 < bytes.size() ? 1 : 0;
    return whole;
}

// A state text as the original wire prints it: a white brush of radius 1.
inline std::string stateText(int x, int y, bool down) {
    char text[160];
    const int length = std::snprintf(text, sizeof text, "%d %d %d %d %d %d %f", x, y, down ? 1 : 0,
                                     255, 255, 255, 1.0);
    return std::string(text, std::size_t(length));
}

// 127.0.0.1:port.
inline sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A socket listening on 127.0.0.1:port; -1 on failure.
inline int listenOnLoopback(int port) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = loopback(port);
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0) {
        close(listener);
        return -1;
    }
    return listener;
}

// The connection a listener takes within `timeout`; -1 when none came.
inline int takeConnection(int listener, std::chrono::milliseconds timeout) {
    pollfd joining{listener, POLLIN, 0};
    if (listener < 0 || poll(&joining, 1, int(timeout.count())) != 1) return -1;
    return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

class ExactPeer {
public:
    // `slowSpells`: now and then a frame three tenths of a second long; without, every frame
    // 10 ms (for timing the other side).
    explicit ExactPeer(bool slowSpells = true) : slowSpells_(slowSpells) {}
    ~ExactPeer() {
        stop_ = true;
        if (player_.joinable()) player_.join();
        for (int fd : {listener_, linked_})
            if (fd >= 0) close(fd);
    }
    ExactPeer(const ExactPeer&) = delete;
    ExactPeer& operator=(const ExactPeer&) = delete;

    // As the host: listens on 127.0.0.1:port. False on failure.
    bool listen(int port) {
        listener_ = listenOnLoopback(port);
        return listener_ >= 0;
    }
    // As the joiner: connects to 127.0.0.1:port. False on failure.
    bool connect(int port) {
        linked_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = loopback(port);
        return ::connect(linked_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    // As the joiner, on a socket linked already (made in another namespace, say).
    void adopt(int linked) { linked_ = linked; }
    // As the host: takes the joiner, waiting at most `timeout`.
    bool take(std::chrono::milliseconds timeout) {
        linked_ = takeConnection(listener_, timeout);
        return linked_ >= 0;
    }
    // Starts the frames on the linked socket.
    void play() {
        player_ = std::thread([this] { frames(); });
    }
    // Waits at most `timeout` for the other side to close or send its close notice.
    bool finished(std::chrono::milliseconds timeout) {
        const auto until = Clock::now() + timeout;
        while (!done_ && Clock::now() < until) std::this_thread::sleep_for(10ms);
        return done_;
    }

    std::string received() {
        std::lock_guard<std::mutex> guard(mutex_);
        return received_;
    }
    int sent() const { return sent_; }
    // How often the other side's button went down in its messages so far: a state text with
    // the button after one without.
    int pressesReceived() const { return presses_; }
    // The most whole state texts of the other side's that had come beyond the ones it could
    // have sent in answer to ours: 1 in lock-step (each side's first goes before it reads).
    int mostAhead() const { return mostAhead_; }

private:
    void frames() {
        constexpr auto frame = 10ms;
        constexpr auto slowSpell = 300ms;
        constexpr auto slowSpellEvery = 1s;
        auto lastSpell = Clock::now();
        for (int i = 0; !stop_; ++i) {
            // A stroke across the friend pane, the button held on every other 50 frames.
            const std::string text = stateText(60 + i % 300, 300, (i / 50) % 2 == 1);
            if (send(linked_, text.data(), text.size(), MSG_NOSIGNAL) != ssize_t(text.size()))
                break;
            ++sent_;
            if (!receiveOne()) break;
            std::this_thread::sleep_for(frame);
            if (slowSpells_ && Clock::now() - lastSpell > slowSpellEvery) {
                std::this_thread::sleep_for(slowSpell);
                lastSpell = Clock::now();
            }
        }
        done_ = true;
    }

    // Receives until one more whole state text came; false when the other side closed or
    // sent its close notice (or went silent for longer than any link waits).
    bool receiveOne() {
        const std::string before = received();
        const int had = wholeStateTexts(before);
        for (;;) {
            pollfd readable{linked_, POLLIN, 0};
            const auto silentSince = Clock::now();
            while (poll(&readable, 1, 100) == 0) {
                if (stop_ || Clock::now() - silentSince > 15s) return false;
            }
            char bytes[4096];
            const ssize_t n = recv(linked_, bytes, sizeof bytes, 0);
            if (n <= 0) return false;
            std::string all;
            {
                std::lock_guard<std::mutex> guard(mutex_);
                received_.append(bytes, std::size_t(n));
                all = received_;
            }
            countPresses(all);
            const int whole = wholeStateTexts(all);
            mostAhead_ = std::max(mostAhead_.load(), whole - sent_);
            if (all.find(closeNotice) != std::string::npos) return false;
            if (whole > had) return true;
        }
    }

    // Reads the button of each whole state text after those read before.
    void countPresses(const std::string& all) {
        for (std::size_t dot = all.find('.', scanned_);
             dot != std::string::npos && dot + 6 < all.size(); dot = all.find('.', scanned_)) {
            std::size_t first = scanned_;
            // Past a word the text before may have carried.
            while (first < dot && !std::isdigit(static_cast<unsigned char>(all[first])) &&
                   all[first] != '-')
                ++first;
            int x = 0, y = 0, down = 0;
            const bool read =
                std::sscanf(all.substr(first, dot - first).c_str(), "%d %d %d", &x, &y, &down) == 3;
            if (read && down != 0 && !wasDown_) ++presses_;
            wasDown_ = read && down != 0;
            scanned_ = dot + 7;
        }
    }

    const bool slowSpells_;
    int listener_ = -1;
    int linked_ = -1;
    std::size_t scanned_ = 0;
    bool wasDown_ = false;
    std::atomic<int> presses_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::atomic<int> sent_{0};
    std::atomic<int> mostAhead_{0};
    std::thread player_;
    std::mutex mutex_;
    std::string received_;
};

}  // namespace exactpeer

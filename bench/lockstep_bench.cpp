// The shared canvas's exchange over loopback TCP: both sides send one state message, then wait
// for the peer's, every frame. Measures round trips per second with and without TCP_NODELAY,
// with the link's own calls and with one raw send/recv of the same 26 bytes, and the pattern
// that Nagle's algorithm stalls (one message in two sends) for comparison.
//
//   lockstep_bench [seconds per run = 1] [runs = 5]
// Prints every run and the median of each variant.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "link/peer_messages.h"
#include "platform/win_sockets.h"

namespace {

using Clock = std::chrono::steady_clock;

enum class Exchange { LinkCalls, RawOneSend, RawTwoSends };

struct Variant {
    const char* name;
    Exchange exchange;
    bool noDelay;
};

struct Pair {
    SOCKET a = INVALID_SOCKET;
    SOCKET b = INVALID_SOCKET;
};

Pair loopbackPair(bool noDelay) {
    const SOCKET listening = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listening, 1) != 0 ||
        getsockname(listening, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        std::perror("listen");
        std::exit(1);
    }
    Pair pair;
    pair.a = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(pair.a, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    pair.b = accept(listening, nullptr, nullptr);
    closesocket(listening);
    const int on = noDelay ? 1 : 0;
    setsockopt(pair.a, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(pair.b, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return pair;
}

constexpr char rawMessage[] = "120 200 1 255 0 0 1.000000";
constexpr int rawLength = 26;

// One frame: send, then wait for the peer's message. False when the link is over.
bool frame(SOCKET socket, Exchange exchange, PeerInbox& inbox, int frameNumber) {
    switch (exchange) {
        case Exchange::LinkCalls: {
            sendStateMessage(socket, frameNumber % 800, 200, true, 0x0000FF, 1.0f);
            StateMessage message;
            return receivePeerMessage(socket, inbox, message) == PeerEvent::State;
        }
        case Exchange::RawOneSend:
        case Exchange::RawTwoSends: {
            if (exchange == Exchange::RawOneSend) {
                send(socket, rawMessage, rawLength, 0);
            } else {
                send(socket, rawMessage, 10, 0);
                send(socket, rawMessage + 10, rawLength - 10, 0);
            }
            int got = 0;
            char bytes[900];
            while (got < rawLength) {
                const auto n = recv(socket, bytes, std::size_t(rawLength - got), 0);
                if (n <= 0) return false;
                got += int(n);
            }
            return true;
        }
    }
    return false;
}

double roundTripsPerSecond(const Variant& variant, double seconds) {
    const Pair pair = loopbackPair(variant.noDelay);
    std::thread peer([&] {
        PeerInbox inbox;
        for (int n = 0; frame(pair.b, variant.exchange, inbox, n); ++n) {
        }
    });
    PeerInbox inbox;
    long frames = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (!frame(pair.a, variant.exchange, inbox, int(frames))) break;
        ++frames;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    // Ends the peer: its receive sees the closed connection.
    shutdown(pair.a, SHUT_RDWR);
    peer.join();
    closesocket(pair.a);
    closesocket(pair.b);
    return double(frames) / elapsed;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);

    const Variant variants[] = {
        {"link calls, Nagle on  ", Exchange::LinkCalls, false},
        {"link calls, TCP_NODELAY", Exchange::LinkCalls, true},
        {"raw 1 send, Nagle on  ", Exchange::RawOneSend, false},
        {"raw 1 send, TCP_NODELAY", Exchange::RawOneSend, true},
        {"raw 2 sends, Nagle on ", Exchange::RawTwoSends, false},
        {"raw 2 sends, TCP_NODELAY", Exchange::RawTwoSends, true},
    };
    std::vector<std::vector<double>> results(std::size(variants));
    // Interleaved, so a slow moment of the machine does not fall on one variant only.
    for (int run = 0; run < runs; ++run) {
        for (std::size_t v = 0; v < std::size(variants); ++v) {
            const double rate = roundTripsPerSecond(variants[v], seconds);
            results[v].push_back(rate);
            std::printf("run %d  %-26s %10.0f round trips/s\n", run + 1, variants[v].name, rate);
            std::fflush(stdout);
        }
    }
    std::printf("\nmedians over %d runs of %.1f s:\n", runs, seconds);
    for (std::size_t v = 0; v < std::size(variants); ++v) {
        std::printf("  %-26s %10.0f round trips/s\n", variants[v].name, median(results[v]));
    }
    WSACleanup();
    return 0;
}

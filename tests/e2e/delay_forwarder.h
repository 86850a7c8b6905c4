// A TCP forwarder between two network namespaces that holds every byte back for a fixed
// one-way delay in each direction, and counts the state messages going each way. It stands for
// a real distance between two copies, which the kernel here cannot add (no netem).
//
//   DelayForwarder forwarder(10'000);           // 10 ms each way: a 20 ms round trip
//   forwarder.listenIn(joinerPid, 46697);       // 127.0.0.1:46697 inside the joiner's namespace
//   ... the joiner connects ...
//   forwarder.linkTo(hostPid, 46697, 5000);     // accepts it, connects to the host, starts
//   forwarder.messages(Direction::HostToJoiner);
//   forwarder.setOneWayDelay(50'000);           // from now on: a 100 ms round trip
#pragma once

#include <sys/types.h>
#include <atomic>
#include <cstdint>
#include <thread>

enum class Direction { JoinerToHost = 0, HostToJoiner = 1 };

class DelayForwarder {
public:
    explicit DelayForwarder(std::int64_t oneWayDelayUs);
    ~DelayForwarder();
    DelayForwarder(const DelayForwarder&) = delete;
    DelayForwarder& operator=(const DelayForwarder&) = delete;

    // Listens on 127.0.0.1:port inside the network namespace of process `pid`. False on failure.
    bool listenIn(pid_t pid, int port);
    // Accepts one connection (waiting at most timeoutMs), connects to 127.0.0.1:port inside the
    // namespace of `pid` and starts forwarding. False when either step failed.
    bool linkTo(pid_t pid, int port, int timeoutMs);

    // State messages forwarded so far in one direction (each carries one '.' in its radius).
    long messages(Direction direction) const;
    // The delay for the bytes read from now on; the bytes keep their order either way.
    void setOneWayDelay(std::int64_t oneWayDelayUs) { delayUs_ = oneWayDelayUs; }

private:
    void pump();

    std::atomic<std::int64_t> delayUs_;
    int listening_ = -1;
    int joiner_ = -1;
    int host_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<long> messages_[2] = {0, 0};
    std::thread thread_;
};

// A socket (AF_INET, SOCK_STREAM) made inside the network namespace of `pid`; -1 on failure.
int socketInNamespaceOf(pid_t pid);

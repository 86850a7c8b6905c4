/*
 * Relays bytes between two loopback TCP connections, each made inside another process's network
 * namespace. listenIn has to succeed before linkTo, which takes one waiting connection, opens the
 * second and starts the thread as its last step. From then on pump does the reading and sending,
 * keeping one queue of chunks per direction. Other threads reach it only through atomics: the
 * delay, the stop flag and the message counters.
 */
#include "delay_forwarder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

namespace {

// Steady time, so a change of the wall clock cannot make a chunk early or late.
std::int64_t nowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Bytes in flight one way, each chunk due at its time.
struct Chunk {
    std::int64_t dueUs;
    std::string bytes;
};

bool sendAll(int socket, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop; MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that would end the process.
        const ssize_t n = send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += std::size_t(n);
    }
    return true;
}

}  // namespace

int socketInNamespaceOf(pid_t pid) {
    // setns moves only the calling thread; the socket keeps the namespace it was made in.
    const int own = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const std::string path = "/proc/" + std::to_string(pid) + "/ns/net";
    const int target = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int made = -1;
    // Without a descriptor for its own namespace the thread could not come back, so it does not
    // move unless both opened.
    if (own >= 0 && target >= 0 && setns(target, CLONE_NEWNET) == 0) {
        made = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        setns(own, CLONE_NEWNET);
    }
    if (target >= 0) close(target);
    if (own >= 0) close(own);
    return made;
}

DelayForwarder::DelayForwarder(std::int64_t oneWayDelayUs) : delayUs_(oneWayDelayUs) {}

DelayForwarder::~DelayForwarder() {
    stop_ = true;
    // Joined before the descriptors are closed, since pump still uses them. The thread is not
    // joinable if linkTo never got as far as starting it.
    if (thread_.joinable()) thread_.join();
    for (int fd : {listening_, joiner_, host_}) {
        if (fd >= 0) close(fd);
    }
}

bool DelayForwarder::listenIn(pid_t pid, int port) {
    listening_ = socketInNamespaceOf(pid);
    if (listening_ < 0) return false;
    const int on = 1;
    setsockopt(listening_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = loopback(port);
    return bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
           listen(listening_, 1) == 0;
}

bool DelayForwarder::linkTo(pid_t pid, int port, int timeoutMs) {
    pollfd waiting{listening_, POLLIN, 0};
    // The backlog lets the peer's connect complete before this call; poll is there to bound the
    // wait, which accept4 alone would not.
    if (listening_ < 0 || poll(&waiting, 1, timeoutMs) != 1) return false;
    joiner_ = accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
    host_ = socketInNamespaceOf(pid);
    if (joiner_ < 0 || host_ < 0) return false;
    const sockaddr_in address = loopback(port);
    if (connect(host_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return false;
    }
    // The forwarder adds its delay and nothing else.
    const int on = 1;
    setsockopt(joiner_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(host_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    thread_ = std::thread([this] { pump(); });
    return true;
}

long DelayForwarder::messages(Direction direction) const {
    return messages_[int(direction)].load();
}

void DelayForwarder::pump() {
    const int from[2] = {joiner_, host_};
    const int to[2] = {host_, joiner_};
    std::deque<Chunk> inFlight[2];
    bool open[2] = {true, true};
    std::vector<char> buffer(65536);
    // Runs until both directions have closed and their queues are empty; stop_ ends it sooner and
    // drops what is still queued.
    while (!stop_ && (open[0] || open[1] || !inFlight[0].empty() || !inFlight[1].empty())) {
        std::int64_t waitUs = 50'000;  // wakes now and then to see stop_
        const std::int64_t now = nowUs();
        for (const auto& queue : inFlight) {
            // A front chunk due in 10,000 µs shortens the wait to that; an overdue one makes it 0.
            if (!queue.empty())
                waitUs = std::min(waitUs, std::max<std::int64_t>(0, queue.front().dueUs - now));
        }
        // ppoll ignores a descriptor of -1. A closed side left in would stay readable and make the
        // loop spin.
        pollfd readable[2] = {{open[0] ? from[0] : -1, POLLIN, 0},
                              {open[1] ? from[1] : -1, POLLIN, 0}};
        const timespec timeout{time_t(waitUs / 1'000'000), long(waitUs % 1'000'000) * 1000};
        ppoll(readable, 2, &timeout, nullptr);
        for (int d = 0; d < 2; ++d) {
            if (readable[d].revents == 0) continue;
            const ssize_t n = recv(from[d], buffer.data(), buffer.size(), 0);
            if (n <= 0) {
                open[d] = false;
                continue;
            }
            // Counted when read, before the delay, and by character, so a chunk holding two
            // messages adds 2.
            messages_[d] += long(std::count(buffer.data(), buffer.data() + n, '.'));
            inFlight[d].push_back({nowUs() + delayUs_, std::string(buffer.data(), std::size_t(n))});
        }
        const std::int64_t sendTime = nowUs();
        for (int d = 0; d < 2; ++d) {
            // Only the front is tested, which keeps the order when the delay drops: a chunk read
            // at 0 ms with 50 ms delay holds back one read at 5 ms with 10 ms, and both go at 50
            // ms.
            while (!inFlight[d].empty() && inFlight[d].front().dueUs <= sendTime) {
                sendAll(to[d], inFlight[d].front().bytes);
                inFlight[d].pop_front();
            }
            // A side that closed is passed on once its last bytes are through.
            if (!open[d] && inFlight[d].empty()) shutdown(to[d], SHUT_WR);
        }
    }
}

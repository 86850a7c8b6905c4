// The files an X server on display :N keeps in /tmp, and whether anyone is behind them. A server
// that ends by SIGKILL leaves its socket file there; X clients and servers that look only for
// the file then take the display as in use although nobody answers on it.
#pragma once

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace xfiles {

inline const std::filesystem::path socketFolder = "/tmp/.X11-unix";

// Built by appending: GCC 12 sees a false overlap in "X" + std::to_string(...) when optimising.
inline std::filesystem::path socketPath(int display) {
    std::string name = "X";
    name.append(std::to_string(display));
    return socketFolder / name;
}
inline std::filesystem::path lockPath(int display) {
    std::string path = "/tmp/.X";
    path.append(std::to_string(display)).append("-lock");
    return path;
}

// Whether a server accepts connections on the socket file. The file reaches the server from any
// network namespace, unlike the abstract socket of the same name. Only a refused or missing
// socket counts as nobody there; anything else (a full backlog, no permission) as someone.
inline bool someoneListensOn(const std::filesystem::path& socket) {
    // Not blocking: a connect to a server whose backlog is full would wait.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return true;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    const bool refused =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        (errno == ECONNREFUSED || errno == ENOENT);
    close(fd);
    return !refused;
}

// Whether the lock file names a process that is still there; false without a lock file.
inline bool lockHeld(int display) {
    std::ifstream lock(lockPath(display));
    if (!lock) return false;
    long pid = 0;
    if (!(lock >> pid) || pid <= 0) return true;  // being written, or not one we can read
    return kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// Whether an X server is on the display, or is about to be (its lock is taken).
inline bool inUse(int display) {
    std::error_code error;
    if (lockHeld(display)) return true;
    return std::filesystem::exists(socketPath(display), error) &&
           someoneListensOn(socketPath(display));
}

// Takes away the socket and lock file of a display whose server has ended, when no server
// answers there now.
inline void removeLeftovers(int display) {
    if (display < 0 || someoneListensOn(socketPath(display))) return;
    std::error_code ignored;
    std::filesystem::remove(socketPath(display), ignored);
    if (!lockHeld(display)) std::filesystem::remove(lockPath(display), ignored);
}

}  // namespace xfiles

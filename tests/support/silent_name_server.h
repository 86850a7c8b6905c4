// A name server that takes questions and never answers, named by a resolv.conf of the process's
// own: a private mount namespace binds it over /etc/resolv.conf, so the machine's stays as it
// is. For a child process alone (a death test's), as root, in a network namespace of its own
// (support/own_network.h), where the server listens on 127.0.0.1:53.
#pragma once

#ifndef _WIN32
#include <netinet/in.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

// Empty when the resolver of this process now asks the silent server, else what failed. The
// server's socket stays open until the process ends.
inline const char* askASilentNameServer() {
    if (unshare(CLONE_NEWNS) != 0) return "unshare(CLONE_NEWNS)";
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "private mounts";
    char path[] = "/tmp/quillo-resolv-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return "mkstemp";
    // glibc's own time-outs, 5 s for each of 2 tries: far longer than the bounds under test.
    const char text[] = "nameserver 127.0.0.1\noptions timeout:5 attempts:2\n";
    const bool written = write(fd, text, sizeof text - 1) == ssize_t(sizeof text - 1);
    close(fd);
    const bool bound = written && mount(path, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
    unlink(path);
    if (!bound) return "binding the resolv.conf";
    const int silent = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(53);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(silent, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) return "port 53";
    return "";
}

}  // namespace testsupport
#endif

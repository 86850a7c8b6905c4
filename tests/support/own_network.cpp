#include "support/own_network.h"

#ifndef _WIN32
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace testsupport {
namespace {

bool saidToBeOwn() {
    const char* own = std::getenv("QUILLO_OWN_NETWORK");
    return own != nullptr && std::strcmp(own, "1") == 0;
}

// Where no system bus is.
[[maybe_unused]] constexpr char noSystemBus[] = "unix:path=/nonexistent/quillo-tests-bus";

std::string& whyNot() {
    static std::string text = saidToBeOwn() ? "" : "this program's main makes none";
    return text;
}

#ifndef _WIN32
std::string failed(const std::string& what) { return what + ": " + std::strerror(errno); }

bool writeFile(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    return written;
}

std::string unshareNetwork() {
    if (geteuid() == 0)
        return unshare(CLONE_NEWNET) == 0 ? "" : failed("unshare(CLONE_NEWNET) as root");
    const std::string uid = std::to_string(geteuid());
    const std::string gid = std::to_string(getegid());
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return failed("unshare(CLONE_NEWUSER | CLONE_NEWNET), no user namespaces here?");
    // The kernel takes a group map from an unprivileged user only with setgroups denied.
    if (!writeFile("/proc/self/setgroups", "deny") ||
        !writeFile("/proc/self/uid_map", uid + " " + uid + " 1") ||
        !writeFile("/proc/self/gid_map", gid + " " + gid + " 1"))
        return failed("mapping the user into its user namespace");
    return "";
}

// A new network namespace has loopback down: nothing could connect to 127.0.0.1.
std::string bringLoopbackUp() {
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return failed("socket");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ioctl(s, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = short(request.ifr_flags | IFF_UP);
    up = up && ioctl(s, SIOCSIFFLAGS, &request) == 0;
    const std::string problem = up ? "" : failed("bringing lo up");
    close(s);
    return problem;
}
#endif

}  // namespace

void enterOwnNetwork() {
    if (saidToBeOwn()) {
        whyNot().clear();
#ifndef _WIN32
        setenv("DBUS_SYSTEM_BUS_ADDRESS", noSystemBus, 0);
#endif
        return;
    }
#ifdef _WIN32
    whyNot() =
        "Windows has no network namespaces; scripts/test-windows.sh runs the tests in one "
        "and says so with QUILLO_OWN_NETWORK=1";
#else
    std::string problem = unshareNetwork();
    if (problem.empty()) problem = bringLoopbackUp();
    whyNot() = problem;
    if (problem.empty()) setenv("QUILLO_OWN_NETWORK", "1", 1);
    // A host here would otherwise be announced by the machine's own avahi-daemon, reached over
    // the file system's system bus, on the machine's own network. The tests that want DNS-SD
    // give their copies a bus of their own (tests/e2e/avahi_lan.sh).
    if (problem.empty()) setenv("DBUS_SYSTEM_BUS_ADDRESS", noSystemBus, 1);
#endif
}

const std::string& whyNoOwnNetwork() { return whyNot(); }

}  // namespace testsupport

// The files an X server keeps in /tmp go with the harness's servers however a test ends, and a
// file that nobody answers on does not keep a display number taken.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "harness.h"
#include "support/x_display_files.h"

using namespace e2e;

namespace {

// The Xvfb this process started, from the process table; -1 when there is none.
pid_t ownXvfb() {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, name, state;
        pid_t parent = 0;
        if (stat >> pid >> name >> state >> parent && name == "(Xvfb)" && parent == getpid())
            return pid_t(std::atoi(pid.c_str()));
    }
    return -1;
}

bool socketGoneWithin(int display, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::filesystem::exists(xfiles::socketPath(display))) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A socket file at `path`, listening or left as a server that died leaves it.
class SocketFile {
public:
    SocketFile(std::filesystem::path path, bool listening) : path_(std::move(path)) {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        made_ = bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                (!listening || listen(fd_, 1) == 0);
        if (!listening) {  // closed unlistened: the file stays with nobody behind it
            close(fd_);
            fd_ = -1;
        }
    }
    ~SocketFile() {
        if (fd_ >= 0) close(fd_);
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    SocketFile(const SocketFile&) = delete;
    SocketFile& operator=(const SocketFile&) = delete;
    bool made() const { return made_; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    bool made_ = false;
};

}  // namespace

// As the long runs keep theirs: the display lives until the process ends.
TEST(DisplayFiles, GoWhenTheProcessEndsWithItsDisplayStillUp) {
    // The server is reparented to this process when its own parent ends, and reaped here.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        const auto* display = new Display(320, 240);
        const int number = display->ok() ? display->number() : -1;
        (void)!write(pipeFds[1], &number, sizeof number);
        _exit(0);  // no destructor runs, as at the end of a process that never ends its display
    }
    close(pipeFds[1]);
    int number = -1;
    ASSERT_EQ(read(pipeFds[0], &number, sizeof number), ssize_t(sizeof number));
    close(pipeFds[0]);
    ASSERT_GE(number, 0) << "no display in the child";
    int raw = 0;
    ASSERT_EQ(waitpid(child, &raw, 0), child);
    // The server too, then: it has ended, having had its time to clean up.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (waitpid(-1, &raw, WNOHANG) <= 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(socketGoneWithin(number, 1s)) << xfiles::socketPath(number);
}

// A server that does not end on SIGTERM (stopped here) is killed, and its files taken away.
TEST(DisplayFiles, GoWithADisplayWhoseServerDoesNotEndWhenAsked) {
    int number = -1;
    {
        Display display(320, 240);
        ASSERT_TRUE(display.ok()) << display.error();
        number = display.number();
        const pid_t server = ownXvfb();
        ASSERT_GT(server, 0);
        ASSERT_EQ(kill(server, SIGSTOP), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(xfiles::socketPath(number)));
    EXPECT_FALSE(xfiles::inUse(number));
}

TEST(DisplayFiles, OnlyASocketAnsweredOnOrALiveLockKeepsANumberTaken) {
    // Far above the numbers the harness reaches, so no server of a test running meanwhile.
    const int number = 990;
    ASSERT_FALSE(xfiles::inUse(number)) << "a server on :990 of this machine's own?";
    {
        const SocketFile stale(xfiles::socketPath(number), false);
        ASSERT_TRUE(stale.made());
        EXPECT_FALSE(xfiles::inUse(number)) << "a socket nobody answers on";
    }
    {
        const SocketFile live(xfiles::socketPath(number), true);
        ASSERT_TRUE(live.made());
        EXPECT_TRUE(xfiles::inUse(number));
    }
    struct LockCase {
        const char* what;
        pid_t pid;
        bool inUse;
    };
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    waitpid(ended, nullptr, 0);
    for (const LockCase& c : {LockCase{"a live process's lock", getpid(), true},
                              LockCase{"an ended process's lock", ended, false}}) {
        std::ofstream(xfiles::lockPath(number)) << "      " << c.pid << "\n";
        EXPECT_EQ(xfiles::inUse(number), c.inUse) << c.what;
        std::filesystem::remove(xfiles::lockPath(number));
    }
}

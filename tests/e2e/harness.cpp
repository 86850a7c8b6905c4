/*
 * Runs X servers, programs and command line tools as child processes for the tests, and reads back
 * what they print and draw. Every child starts in spawn, in a process group of its own, so that
 * ending one also ends the helpers it left in that group. A Display brings up its Xvfb in the
 * constructor and must outlive the Windows and Programs that point to it. Input and screen dumps
 * go through runCommand, which runs one tool to its end with a time limit; Program instead keeps
 * its child running, with its output in files under artifactDir(). A child is reaped once, and its
 * result is kept from then on, since its process id may be reused afterwards.
 */
#include "harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "support/x_display_files.h"

extern char** environ;

namespace e2e {

// harness_x11.cpp: kept apart, since Xlib's macros clash with GoogleTest's names.
bool sendDeleteWindow(const std::string& displayName, unsigned long window);

namespace {

using Clock = std::chrono::steady_clock;

void sleepFor(Duration duration) { std::this_thread::sleep_for(duration); }

// The inherited environment with `overrides` ("NAME=VALUE") put in place and the names in
// `removed` taken out.
std::vector<std::string> buildEnvironment(const std::vector<std::string>& overrides,
                                          const std::vector<std::string>& removed = {}) {
    // An entry without '=' counts as a name as a whole, since substr then runs to the end.
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::string name = nameOf(text);
        bool drop = false;
        for (const std::string& o : overrides) drop = drop || nameOf(o) == name;
        for (const std::string& r : removed) drop = drop || r == name;
        if (!drop) result.push_back(text);
    }
    // Overrides go in last, after the inherited copy of each name was dropped, so a name listed in
    // both `overrides` and `removed` ends up set to the override.
    for (const std::string& o : overrides) result.push_back(o);
    return result;
}

// The pointers lead into `strings`, which must outlive the result and stay unchanged. The closing
// null is how exec finds the end of the array.
std::vector<char*> cStrings(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// Starts argv in a new process group with the given environment, working directory (empty:
// the current one) and standard output/error descriptors (-1: /dev/null). The child gets
// `deathSignal` when the test process ends, so a crashed test leaves no server behind.
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> environment,
            const std::filesystem::path& workingDirectory, int outFd, int errFd,
            int deathSignal = SIGKILL) {
    // Everything that allocates is done before the fork: in a process with several threads, the
    // child may find the heap locked by a thread that does not exist on its side.
    std::vector<char*> args = cStrings(argv);
    std::vector<char*> env = cStrings(environment);
    const std::string directory = workingDirectory.string();
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, deathSignal);
        // Had the parent ended before prctl took effect, no death signal would ever come. A
        // changed parent id shows that case, and the child leaves at once.
        if (getppid() != parent) _exit(127);
        const int devNull = open("/dev/null", O_RDWR);
        // The copies dup2 makes are not close-on-exec, so a pipe or log file opened with O_CLOEXEC
        // reaches the new program as descriptor 0, 1 or 2 and under no other number.
        dup2(devNull, STDIN_FILENO);
        dup2(outFd >= 0 ? outFd : devNull, STDOUT_FILENO);
        dup2(errFd >= 0 ? errFd : devNull, STDERR_FILENO);
        // The exit codes follow the shell: 126 when the working directory cannot be entered, 127
        // when the program cannot be run. Callers see them as an ordinary exit status. _exit
        // leaves out the test process's exit handlers and unflushed buffers, which the child holds
        // copies of.
        if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
        // An ignored signal and the blocked signal mask both survive exec, so they are put back to
        // the defaults here; otherwise the program would inherit whatever the test process had
        // set.
        signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execvpe(args[0], args.data(), env.data());
        _exit(127);
    }
    // Set on both sides of the fork, so the group exists before either side goes on; a kill of
    // -pid right after spawn then finds it, whichever process ran first.
    setpgid(pid, pid);
    return pid;
}

// The argument is the raw value from waitpid. A normal exit with 3 gives {true, 3, 0}; an end by
// SIGKILL gives {false, -1, 9}.
ExitStatus statusFrom(int raw) {
    if (WIFEXITED(raw)) return ExitStatus{true, WEXITSTATUS(raw), 0};
    return ExitStatus{false, -1, WIFSIGNALED(raw) ? WTERMSIG(raw) : 0};
}

// Ends a process group: SIGTERM, `grace` to end on its own, then SIGKILL; reaps the leader.
void killGroup(pid_t pid, Duration grace = 500ms) {
    // A failed spawn leaves -1 here, and 0 would be worse than useless: kill(-0) signals the
    // test's own process group.
    if (pid <= 0) return;
    ::kill(-pid, SIGTERM);
    const auto deadline = Clock::now() + grace;
    // The leader is looked at once even with no grace at all, then every 10 ms, so a child that
    // ends quickly costs little of the grace.
    do {
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) == pid) {
            ::kill(-pid, SIGKILL);  // whatever the leader left behind
            return;
        }
        sleepFor(10ms);
    } while (Clock::now() < deadline);
    ::kill(-pid, SIGKILL);
    int raw = 0;
    waitpid(pid, &raw, 0);
}

// A file that is missing or empty gives an empty string, not an error.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string currentTestName() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr) return "global";
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterized tests have slashes in their names; "Sizes/Draw.Works/0" becomes
    // "Sizes_Draw.Works_0", which is one directory and not three.
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

// The caller must have checked that four bytes lie at `offset`. They are read as unsigned char,
// since a plain char of 0x80 or more could be sign-extended and spoil the upper bits.
std::uint32_t bigEndian32(const std::string& bytes, std::size_t offset) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

// Takes at least one screenshot, even with a zero timeout. On time-out it returns the last one
// that was not ready, so a test can save what was on screen; a value in the result therefore does
// not mean `ready` held, and the caller has to check again. Empty only when no capture worked.
std::optional<Screenshot> captureRepeatedly(const std::function<std::optional<Screenshot>()>& take,
                                            const std::function<bool(const Screenshot&)>& ready,
                                            Duration timeout) {
    const auto deadline = Clock::now() + timeout;
    std::optional<Screenshot> last;
    for (;;) {
        if (auto shot = take()) {
            if (ready(*shot)) return shot;
            last = std::move(shot);
        }
        if (Clock::now() >= deadline) return last;
        sleepFor(50ms);
    }
}

std::string hexId(unsigned long id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

}  // namespace

std::filesystem::path artifactDir() {
    static std::string lastTest;
    const std::string name = currentTestName();
    const std::filesystem::path dir = std::filesystem::path(E2E_ARTIFACT_ROOT) / name;
    // The first call in a test empties its directory, later calls in the same test keep it. Only
    // the latest name is remembered, so coming back to an earlier name empties that directory
    // again.
    if (name != lastTest) {
        lastTest = name;
        std::error_code error;
        std::filesystem::remove_all(dir, error);
        std::filesystem::create_directories(dir, error);
    }
    return dir;
}

std::string describe(const ExitStatus& status) {
    if (status.exited) return "exit status " + std::to_string(status.code);
    return "killed by signal " + std::to_string(status.signal);
}

std::string describe(const Pixel& pixel) {
    char text[32];
    std::snprintf(text, sizeof text, "rgb(%d, %d, %d)", pixel.r, pixel.g, pixel.b);
    return text;
}

// Each channel is compared on its own: with a tolerance of 8, a pixel that is off by 8 in all
// three still matches, one that is off by 9 in a single channel does not.
bool near(const Pixel& a, const Pixel& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// Collects standard output only; standard error goes to /dev/null. The status stays empty when the
// command could not be started or did not end in time, and output read until then is still
// returned.
CommandResult runCommand(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment, Duration timeout) {
    CommandResult result;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return result;
    const pid_t pid = spawn(argv, buildEnvironment(environment), {}, out[1], -1);
    // The parent's copy of the write end has to go, or the read below would never see the end of
    // the stream.
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return result;
    }
    auto deadline = Clock::now() + timeout;
    bool open = true;
    int raw = 0;
    bool reaped = false;
    // Reads and waits in turns: a child that fills the pipe blocks until someone reads, so waiting
    // for its exit first would hang on a large screen dump. 1024x768 pixels of 4 bytes are already
    // 3 MB, far more than a pipe holds.
    while (Clock::now() < deadline) {
        if (open) {
            pollfd fd{out[0], POLLIN, 0};
            if (poll(&fd, 1, 10) > 0) {
                char buffer[4096];
                const ssize_t n = read(out[0], buffer, sizeof buffer);
                if (n > 0)
                    result.output.append(buffer, std::size_t(n));
                else if (n == 0)
                    open = false;
            }
        } else {
            sleepFor(5ms);
        }
        if (!reaped && waitpid(pid, &raw, WNOHANG) == pid) {
            reaped = true;
            // Something it started may hold the pipe open: take what comes soon, then stop.
            deadline = std::min(deadline, Clock::now() + 200ms);
        }
        // Either can come first: a command may close its output and run on, or end while a helper
        // still holds the pipe. Both are needed to stop before the deadline.
        if (reaped && !open) break;
    }
    close(out[0]);
    if (reaped) {
        result.status = statusFrom(raw);
        ::kill(-pid, SIGKILL);  // helpers it left running
    } else {
        killGroup(pid);
    }
    return result;
}

// --- Screenshot ---------------------------------------------------------------------------

Screenshot::Screenshot(int width, int height, std::vector<Pixel> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {}

// Outside the picture the result is a default Pixel, so callers may probe near the edges without
// checking the size.
Pixel Screenshot::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    return pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
}

// x1 and y1 are exclusive: (0, 0, 10, 10) covers 100 pixels. Points outside the picture are
// skipped before pixel() is asked, since its default Pixel could match `colour` and be counted.
int Screenshot::count(int x0, int y0, int x1, int y1, Pixel colour, int tolerance) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (x >= 0 && y >= 0 && x < width_ && y < height_ &&
                near(pixel(x, y), colour, tolerance))
                ++n;
    return n;
}

bool Screenshot::savePng(const std::filesystem::path& path) const {
    if (empty()) return false;
    std::filesystem::path ppm = path;
    ppm.replace_extension(".ppm");
    {
        // The block closes the stream, and so writes out its buffer, before convert opens the
        // file.
        std::ofstream file(ppm, std::ios::binary | std::ios::trunc);
        file << "P6\n" << width_ << " " << height_ << "\n255\n";
        for (const Pixel& p : pixels_) {
            const char rgb[3] = {char(p.r), char(p.g), char(p.b)};
            file.write(rgb, 3);
        }
        if (!file) return false;
    }
    const bool ok = runCommand({"convert", ppm.string(), path.string()}, {}, 30s).ok();
    std::error_code error;
    std::filesystem::remove(ppm, error);
    return ok;
}

std::optional<Screenshot> Screenshot::fromXwd(const std::string& bytes) {
    // The header: 25 big-endian 32-bit fields, then the window name, then the colour map.
    if (bytes.size() < 100) return std::nullopt;
    auto field = [&](int index) { return bigEndian32(bytes, std::size_t(index) * 4); };
    const std::uint32_t headerSize = field(0);
    const std::uint32_t version = field(1);
    const std::uint32_t format = field(2);  // 2: ZPixmap
    const std::uint32_t width = field(4);
    const std::uint32_t height = field(5);
    const std::uint32_t byteOrder = field(7);  // 0: LSB first
    const std::uint32_t bitsPerPixel = field(11);
    const std::uint32_t bytesPerLine = field(12);
    const std::uint32_t redMask = field(14);
    const std::uint32_t greenMask = field(15);
    const std::uint32_t blueMask = field(16);
    const std::uint32_t colours = field(19);
    // Accepts true-colour dumps of 24 or 32 bits per pixel only. The size limit keeps width and
    // height well inside int and stops a damaged header from asking for a huge picture.
    if (version != 7 || format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24) || width == 0 ||
        height == 0 || width > 16384 || height > 16384)
        return std::nullopt;
    // Pixels start after the header and the colour map, whose entries take 12 bytes each;
    // headerSize already counts the window name. A header of 107 bytes with 256 colours puts them
    // at 107 + 3072 = 3179.
    const std::size_t data = std::size_t(headerSize) + std::size_t(colours) * 12;
    const std::size_t bytesPerPixel = bitsPerPixel / 8;
    // Rows may be padded, so the file gives its own row length: 5 pixels of 3 bytes are 15 bytes,
    // often stored as 16. Both checks together keep the reads in the loop below inside `bytes`.
    if (bytesPerLine < width * bytesPerPixel ||
        bytes.size() < data + std::size_t(bytesPerLine) * height)
        return std::nullopt;
    // Cuts one channel out of a pixel value and stretches it to 0..255. With mask 0xF800 the shift
    // is 11 and `bits` is 31, so a raw 31 gives 255 and a raw 16 gives 16 * 255 / 31 = 131. The
    // early return for an empty mask also keeps the shift loop from running without end.
    auto channel = [](std::uint32_t value, std::uint32_t mask) {
        if (mask == 0) return std::uint8_t(0);
        int shift = 0;
        while (((mask >> shift) & 1u) == 0) ++shift;
        const std::uint32_t bits = mask >> shift;
        const std::uint32_t v = (value & mask) >> shift;
        return std::uint8_t(bits == 0xFF ? v : v * 255 / bits);
    };
    std::vector<Pixel> pixels(std::size_t(width) * height);
    const auto* base = reinterpret_cast<const unsigned char*>(bytes.data()) + data;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const unsigned char* p = base + std::size_t(y) * bytesPerLine + x * bytesPerPixel;
            std::uint32_t value = 0;
            for (std::size_t i = 0; i < bytesPerPixel; ++i) {
                // Puts the bytes together from the least significant up. When the most significant
                // comes first, the last byte is taken first: 00 12 34 56 becomes 0x123456.
                const std::size_t index = byteOrder == 0 ? i : bytesPerPixel - 1 - i;
                value |= std::uint32_t(p[index]) << (8 * i);
            }
            pixels[std::size_t(y) * width + x] =
                Pixel{channel(value, redMask), channel(value, greenMask), channel(value, blueMask)};
        }
    }
    return Screenshot(int(width), int(height), std::move(pixels));
}

// --- Window -------------------------------------------------------------------------------

bool Window::moveMouse(int x, int y) const {
    return display_
        ->run({"xdotool", "mousemove", "--sync", "--window", std::to_string(id_), std::to_string(x),
               std::to_string(y)})
        .ok();
}

bool Window::sendKey(const std::string& key) const {
    // A key that closes the window (Return on a message box) makes xdotool fail on the
    // release it sends afterwards, so only a hang counts as failure here.
    return display_->run({"xdotool", "key", "--window", std::to_string(id_), key})
        .status.has_value();
}

std::optional<Screenshot> Window::capture() const {
    const CommandResult dump = display_->run({"xwd", "-id", hexId(id_), "-silent", "-nobdrs"}, 20s);
    if (!dump.ok()) return std::nullopt;
    return Screenshot::fromXwd(dump.output);
}

std::optional<Screenshot> Window::captureUntil(const std::function<bool(const Screenshot&)>& ready,
                                               Duration timeout) const {
    return captureRepeatedly([this] { return capture(); }, ready, timeout);
}

bool Window::close() const { return sendDeleteWindow(display_->name(), id_); }

std::optional<Window::Geometry> Window::geometry() const {
    const CommandResult info = display_->run({"xwininfo", "-id", hexId(id_)});
    if (!info.ok()) return std::nullopt;
    Geometry g;
    int found = 0;
    std::istringstream lines(info.output);
    std::string line;
    // Works on the current `line` and counts each label it finds. The search minds case, so
    // "Border width:" is not taken for "Width:".
    auto valueAfter = [&](const std::string& label, int& value) {
        const std::size_t at = line.find(label);
        if (at == std::string::npos) return;
        value = std::atoi(line.c_str() + at + label.size());
        ++found;
    };
    int border = 0;
    while (std::getline(lines, line)) {
        valueAfter("Absolute upper-left X:", g.x);
        valueAfter("Absolute upper-left Y:", g.y);
        valueAfter("Width:", g.width);
        valueAfter("Height:", g.height);
        valueAfter("Border width:", border);
    }
    // Five labels are looked for; with fewer found, some field of the result would not be what
    // xwininfo reported.
    if (found != 5) return std::nullopt;
    // xwininfo gives the corner outside the border.
    g.x += border;
    // With the outer corner at 100 and a border of 2, the window's own area starts at 102, which
    // is where coordinates given to moveMouse count from.
    g.y += border;
    return g;
}

// --- Display ------------------------------------------------------------------------------

namespace {

constexpr int firstDisplayNumber = 20;  // clear of the low numbers desktops usually have

// Held while a display number is picked and its X server comes up, machine-wide. Left to pick
// its own number, an X server takes the first whose socket it can bind, and the socket it
// checks first is the network namespace's own (abstract) one: servers in two namespaces then
// share one number, and a client from a third namespace, which reaches a server only through
// the socket file in /tmp/.X11-unix, lands on whichever server made that file last. Numbers
// are picked here instead: one that no server answers on and no lock file holds.
class DisplayNumberPick {
public:
    DisplayNumberPick()
        : fd_(open("/tmp/quillo-e2e-display-pick.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
        // Waits until no other process holds the lock, trying again when a signal interrupts the
        // wait. O_CLOEXEC matters here: a flock lasts while any copy of the descriptor is open, so
        // a server that inherited it would hold the lock for its whole life.
        if (fd_ >= 0) {
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~DisplayNumberPick() {
        if (fd_ >= 0) close(fd_);
    }
    DisplayNumberPick(const DisplayNumberPick&) = delete;
    DisplayNumberPick& operator=(const DisplayNumberPick&) = delete;

private:
    int fd_;
};

}  // namespace

Display::Display(int width, int height, int depth, CoreFonts fonts)
    : width_(width), height_(height) {
    // Held to the end of the constructor, on every way out, so the next process to pick sees a
    // server that already answers on this number.
    const DisplayNumberPick pick;
    // A socket file that nobody answers on is a server's leftover: the number is free.
    int number = firstDisplayNumber;
    while (number < 1000 && xfiles::inUse(number)) ++number;
    xfiles::removeLeftovers(number);
    // The number asked for, kept apart from number_, which is set only once the server has
    // reported itself ready. stopServer cleans up by this one, so it also works after a failed
    // start.
    serverNumber_ = number;
    // For the suite's last test, which looks for files left behind by the servers it started.
    std::ofstream(E2E_SERVERS_RECORD, std::ios::app) << number << '\n';
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        error_ = "pipe failed";
        return;
    }
    // The write end must survive the exec: Xvfb writes its display number there when it is
    // ready for clients.
    fcntl(ready[1], F_SETFD, 0);
    const std::filesystem::path log = artifactDir() / "xvfb.log";
    const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const std::string screen =
        std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    std::vector<std::string> argv = {"Xvfb",       ":" + std::to_string(number),
                                     "-displayfd", std::to_string(ready[1]),
                                     "-screen",    "0",
                                     screen,       "-nolisten",
                                     "tcp",        "-noreset"};
    if (fonts == CoreFonts::BuiltInsOnly) argv.insert(argv.end(), {"-fp", "built-ins"});
    // Ended by SIGTERM with the test process too (a display kept to the end of a run, a test
    // killed on time-out), Xvfb takes its socket file away itself.
    pid_ = spawn(argv, buildEnvironment({}), {}, -1, logFd, SIGTERM);
    // With the parent's write end closed, a server that dies while starting ends the stream, and
    // the loop below stops at once instead of waiting out its 10 seconds.
    close(ready[1]);
    if (logFd >= 0) close(logFd);
    if (pid_ < 0) {
        close(ready[0]);
        error_ = "cannot start Xvfb";
        return;
    }
    std::string text;
    const auto deadline = Clock::now() + 10s;
    // The number counts only once its newline has come, since it may arrive in pieces: "2" and
    // then "0\n" must not be read as display 2.
    while (Clock::now() < deadline && text.find('\n') == std::string::npos) {
        pollfd fd{ready[0], POLLIN, 0};
        if (poll(&fd, 1, 50) <= 0) continue;
        char buffer[32];
        const ssize_t n = read(ready[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, std::size_t(n));
    }
    close(ready[0]);
    if (text.find('\n') == std::string::npos) {
        error_ = "Xvfb did not come up (see " + log.string() + "): " + readFile(log);
        stopServer();
        return;
    }
    number_ = std::atoi(text.c_str());
}

Display::~Display() { stopServer(); }

void Display::end() { stopServer(); }

// May be called more than once: pid_ is -1 after the first time, so end() followed by the
// destructor stops the server once.
void Display::stopServer() {
    if (pid_ <= 0) return;
    // Xvfb takes its files away on SIGTERM, after its clients are told; after a SIGKILL they
    // stay, so the harness takes them away itself.
    killGroup(pid_, 5s);
    pid_ = -1;
    xfiles::removeLeftovers(serverNumber_);
}

std::string Display::name() const { return ":" + std::to_string(number_); }

CommandResult Display::run(const std::vector<std::string>& argv, Duration timeout) const {
    return runCommand(argv, {"DISPLAY=" + name()}, timeout);
}

// The pattern is a regular expression, and --sync makes xdotool wait for a visible match;
// runCommand's time limit is what ends a search that finds nothing.
std::optional<Window> Display::findWindow(const std::string& namePattern, Duration timeout) const {
    const CommandResult found =
        run({"xdotool", "search", "--sync", "--onlyvisible", "--name", namePattern}, timeout);
    if (!found.ok()) return std::nullopt;
    // xdotool prints one id per line and strtoul stops at the first newline, so the first match is
    // taken. Output without a number gives 0, which is no window.
    const unsigned long id = std::strtoul(found.output.c_str(), nullptr, 10);
    if (id == 0) return std::nullopt;
    return Window(*this, id);
}

// Unlike findWindow, compares the whole title exactly and returns every window that has it,
// visible or not. The tree is read at least once, whatever the timeout.
std::vector<Window> Display::findWindowsTitled(const std::string& title, Duration timeout) const {
    // Lines of the tree read:   0x400007 "Error": ("name" "Class")  300x100+10+10  +10+10
    static const std::regex line(R"re(^\s*(0x[0-9a-fA-F]+) "(.*)": )re");
    const auto deadline = Clock::now() + timeout;
    do {
        std::vector<Window> windows;
        const CommandResult tree = run({"xwininfo", "-root", "-tree"});
        std::istringstream lines(tree.output);
        std::string text;
        while (std::getline(lines, text)) {
            std::smatch match;
            if (std::regex_search(text, match, line) && match[2] == title)
                windows.emplace_back(*this, std::strtoul(match[1].str().c_str(), nullptr, 16));
        }
        if (!windows.empty()) return windows;
        sleepFor(50ms);
    } while (Clock::now() < deadline);
    return {};
}

bool Display::moveMouseRoot(int x, int y) const {
    return run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)}).ok();
}
// Buttons act wherever the pointer is, so move it first. A button pressed here stays down across
// other calls until mouseUp, which is how a drag is made.
bool Display::mouseDown() const { return run({"xdotool", "mousedown", "1"}).ok(); }
bool Display::mouseUp() const { return run({"xdotool", "mouseup", "1"}).ok(); }
bool Display::click() const { return run({"xdotool", "click", "1"}).ok(); }
// The "--" keeps text that begins with '-' from being read as an option. At 30 ms a character, 100
// characters take about 3 seconds, hence the longer time limit.
bool Display::type(const std::string& text) const {
    return run({"xdotool", "type", "--delay", "30", "--", text}, 60s).ok();
}
bool Display::key(const std::string& keys) const {
    return run({"xdotool", "key", "--delay", "30", keys}).ok();
}
bool Display::keyDown(const std::string& key) const {
    return run({"xdotool", "keydown", key}).ok();
}
bool Display::keyUp(const std::string& key) const { return run({"xdotool", "keyup", key}).ok(); }

std::optional<Screenshot> Display::captureUntil(const std::function<bool(const Screenshot&)>& ready,
                                                Duration timeout) const {
    return captureRepeatedly([this] { return capture(); }, ready, timeout);
}

std::optional<Screenshot> Display::capture() const {
    const CommandResult dump = run({"xwd", "-root", "-silent"}, 20s);
    if (!dump.ok()) return std::nullopt;
    return Screenshot::fromXwd(dump.output);
}

// --- Program ------------------------------------------------------------------------------

Program::Program(const Display& display, const std::vector<std::string>& argv,
                 const std::filesystem::path& workingDirectory,
                 const std::vector<std::string>& environment, const std::string& logName)
    : display_(&display) {
    // Two programs of the same name in one test need different log names, since each start empties
    // its files and the second would wipe the first one's output. An empty argv throws at at(0).
    const std::string base =
        logName.empty() ? std::filesystem::path(argv.at(0)).filename().string() : logName;
    stdoutPath_ = artifactDir() / (base + ".stdout");
    stderrPath_ = artifactDir() / (base + ".stderr");
    const int outFd = open(stdoutPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int errFd = open(stderrPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<std::string> overrides = {"DISPLAY=" + display.name()};
    overrides.insert(overrides.end(), environment.begin(), environment.end());
    // The program must reach this X server, not a Wayland compositor or SDL's dummy driver,
    // unless the caller asks for one.
    pid_ = spawn(argv, buildEnvironment(overrides, {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}),
                 workingDirectory, outFd, errFd);
    if (outFd >= 0) close(outFd);
    if (errFd >= 0) close(errFd);
}

Program::~Program() {
    if (!status_) kill();
}

std::string Program::stdoutText() const { return readFile(stdoutPath_); }
std::string Program::stderrText() const { return readFile(stderrPath_); }

// Hands out each line once: readOffset_ moves past every whole line looked at, matching or not,
// and the next call goes on from there. With "ready\nport 5\n", waiting for "port" returns "port
// 5" and leaves the offset at 13, so "ready" can no longer be found. A last line without its
// newline is left for a later round.
std::optional<std::string> Program::waitForLine(const std::string& text, Duration timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Asked before the output is read: if the program has ended by now, the file already holds
        // all it wrote, and one more look is enough. Asked afterwards, lines printed just before
        // the exit could be missed.
        const bool ended = !running();
        const std::string output = stdoutText();
        std::size_t start = readOffset_;
        for (;;) {
            const std::size_t end = output.find('\n', start);
            if (end == std::string::npos) break;
            const std::string line = output.substr(start, end - start);
            start = end + 1;
            readOffset_ = start;
            if (line.find(text) != std::string::npos) return line;
        }
        if (ended || Clock::now() >= deadline) return std::nullopt;
        sleepFor(10ms);
    }
}

std::optional<Window> Program::findWindow(Duration timeout, const std::string& namePattern) const {
    return display_->findWindow(namePattern, timeout);
}

// Also the place where an ended program is reaped: its status is stored and whatever is left of
// its group is killed. Afterwards, or when the program never started, it answers false without
// another waitpid.
bool Program::running() {
    if (status_ || pid_ <= 0) return false;
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) == pid_) {
        status_ = statusFrom(raw);
        ::kill(-pid_, SIGKILL);
        return false;
    }
    return true;
}

// Empty on time-out, with the program left running, and also when it never started.
std::optional<ExitStatus> Program::waitForExit(Duration timeout) {
    const auto deadline = Clock::now() + timeout;
    while (running()) {
        if (Clock::now() >= deadline) return std::nullopt;
        sleepFor(10ms);
    }
    return status_;
}

void Program::kill() {
    // Once the status is known the process has been reaped and its id may belong to another one,
    // so no signal is sent any more.
    if (pid_ <= 0 || status_) return;
    ::kill(-pid_, SIGKILL);
    int raw = 0;
    if (waitpid(pid_, &raw, 0) == pid_) status_ = statusFrom(raw);
}

std::string Program::report() {
    // Called for its side effect: it stores the status if the program has just ended, so the last
    // line of the report is up to date.
    running();
    std::string text = "--- stdout (" + stdoutPath_.string() + ")\n" + stdoutText() +
                       "--- stderr (" + stderrPath_.string() + ")\n" + stderrText();
    text += "--- " + (status_ ? describe(*status_) : std::string("still running")) + "\n";
    return text;
}

}  // namespace e2e

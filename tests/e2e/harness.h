// End-to-end harness: real windows on a private Xvfb server, driven with xdotool and looked at
// through screenshots. Every wait has a time-out; every process the harness starts runs in a
// process group of its own and is killed (group and all) when its owner goes out of scope, so a
// failing test leaves nothing behind. Several displays and programs may live at the same time.
//
//   e2e::Display display(800, 600);                     // Xvfb on a free display number
//   e2e::Program demo(display, {kitDemoPath()}, workDir);
//   e2e::Window window = demo.findWindow();             // waits for the window named "Quillo"
//   window.moveMouse(120, 200);  display.click();       // client coordinates
//   ASSERT_TRUE(demo.waitForLine("press").has_value());
//   e2e::Screenshot shot = window.capture();  shot.pixel(10, 10);  shot.savePng(path);
//   auto status = demo.waitForExit(5s);                 // nullopt on time-out
#pragma once

#include <sys/types.h>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;
using Duration = std::chrono::milliseconds;

// The directory for this test's logs and screenshots: <tests' binary dir>/e2e-artifacts/
// <suite>.<test>, made empty when first asked for within a test.
std::filesystem::path artifactDir();

// What a finished command or program gave.
struct ExitStatus {
    bool exited = false;  // ended by exit(): `code` holds the status
    int code = -1;
    int signal = 0;  // ended by this signal (when !exited)
    bool operator==(const ExitStatus&) const = default;
};
std::string describe(const ExitStatus& status);
inline void PrintTo(const ExitStatus& status, std::ostream* out) { *out << describe(status); }
inline ExitStatus exitedWith(int code) { return ExitStatus{true, code, 0}; }

// A finished helper command: its exit status (nullopt when it ran out of time and was killed)
// and everything it wrote to stdout.
struct CommandResult {
    std::optional<ExitStatus> status;
    std::string output;
    bool ok() const { return status && status->exited && status->code == 0; }
};

// Runs argv[0] (searched on PATH) with the extra environment entries ("NAME=VALUE"), waits at
// most `timeout`, then kills its process group.
CommandResult runCommand(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment = {}, Duration timeout = 10s);

// An RGB pixel as read from the screen.
struct Pixel {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Pixel&) const = default;
};
std::string describe(const Pixel& pixel);
inline void PrintTo(const Pixel& pixel, std::ostream* out) { *out << describe(pixel); }
// True when every channel is within `tolerance` of the other pixel's.
bool near(const Pixel& a, const Pixel& b, int tolerance = 8);

// One captured image, pixels top-to-bottom.
class Screenshot {
public:
    Screenshot() = default;
    Screenshot(int width, int height, std::vector<Pixel> pixels);
    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return pixels_.empty(); }
    // The pixel at (x, y); black outside the image.
    Pixel pixel(int x, int y) const;
    // How many pixels of the box [x0, x1) x [y0, y1) are near `colour`.
    int count(int x0, int y0, int x1, int y1, Pixel colour, int tolerance = 8) const;
    // Writes a PNG for people to look at (through ImageMagick). False on failure.
    bool savePng(const std::filesystem::path& path) const;
    // Reads an XWD dump (as `xwd` writes it) of a 24- or 32-bit TrueColor image.
    static std::optional<Screenshot> fromXwd(const std::string& bytes);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Pixel> pixels_;
};

class Display;

// A top-level window on a display. The id is the X window id.
class Window {
public:
    Window(const Display& display, unsigned long id) : display_(&display), id_(id) {}
    unsigned long id() const { return id_; }
    // Moves the pointer to (x, y) in the window's client coordinates.
    bool moveMouse(int x, int y) const;
    // Sends one key (an xdotool key name such as "Return") to this window directly, as a
    // synthetic event. False only when xdotool hung: a key that takes the window away makes
    // xdotool report an error although the key arrived, so check the effect instead.
    bool sendKey(const std::string& key) const;
    // The window's contents as they are on screen now (its client area).
    std::optional<Screenshot> capture() const;
    // Captures again and again (about every 50 ms) until `ready` accepts a capture, for at
    // most `timeout`; the last capture when time ran out (check it again), nullopt when none
    // could be taken.
    std::optional<Screenshot> captureUntil(const std::function<bool(const Screenshot&)>& ready,
                                           Duration timeout = 5s) const;
    // Asks the window to close as its close button would (WM_DELETE_WINDOW).
    bool close() const;
    // Position of the window's client area on the screen (root coordinates, inside the
    // border) and its size.
    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;
    };
    std::optional<Geometry> geometry() const;

private:
    const Display* display_;
    unsigned long id_;
};

// The X server's core fonts: the installed ones, or only the server's built-in "fixed" and
// "cursor" (-fp built-ins), as on a machine without the font packages.
enum class CoreFonts { Installed, BuiltInsOnly };

// A private X server (Xvfb) with one screen of the given size. The constructor waits up to
// 10 s for the server; ok() tells whether it came up (error() says why not). However the test
// ends, the server's socket and lock files in /tmp go with it.
class Display {
public:
    explicit Display(int width = 1024, int height = 768, int depth = 24,
                     CoreFonts fonts = CoreFonts::Installed);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool ok() const { return number_ >= 0; }
    const std::string& error() const { return error_; }
    int number() const { return number_; }
    // ":N", for DISPLAY.
    std::string name() const;
    int width() const { return width_; }
    int height() const { return height_; }

    // runCommand with DISPLAY set to this display.
    CommandResult run(const std::vector<std::string>& argv, Duration timeout = 10s) const;

    // The first visible window whose name matches the regular expression (xdotool's
    // search --name), waiting at most `timeout`.
    std::optional<Window> findWindow(const std::string& namePattern, Duration timeout = 10s) const;
    // Every window whose name is exactly `title`, found in the window tree (this finds windows
    // whose name is only set as a UTF-8 string, such as message boxes), waiting at most
    // `timeout` for at least one.
    std::vector<Window> findWindowsTitled(const std::string& title, Duration timeout = 5s) const;

    // The pointer, in root coordinates.
    bool moveMouseRoot(int x, int y) const;
    // The left button.
    bool mouseDown() const;
    bool mouseUp() const;
    bool click() const;
    // Types text / presses keys (xdotool key names, e.g. "Escape", "Return") into the window
    // that has the keyboard focus.
    bool type(const std::string& text) const;
    bool key(const std::string& keys) const;
    bool keyDown(const std::string& key) const;
    bool keyUp(const std::string& key) const;

    // Ends the X server, as when the display a program is on goes away; ok() stays as it was.
    void end();

    // The whole screen.
    std::optional<Screenshot> capture() const;
    // As Window::captureUntil, for the whole screen.
    std::optional<Screenshot> captureUntil(const std::function<bool(const Screenshot&)>& ready,
                                           Duration timeout = 5s) const;

private:
    // Ends the server and takes away the files it leaves in /tmp.
    void stopServer();

    int width_;
    int height_;
    int number_ = -1;        // the server's, once it is up
    int serverNumber_ = -1;  // the one it was started on
    pid_t pid_ = -1;
    std::string error_;
};

// Counts the top-level windows made on a display from its construction on, as the X server
// reports them (CreateNotify on the root window), so a test can tell that a program that has
// already ended never opened one.
class WindowWatch {
public:
    explicit WindowWatch(const Display& display);
    ~WindowWatch();
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;
    bool ok() const { return connection_ != nullptr; }
    // Every window made until now, by any client but this watch.
    int windowsMade();

private:
    void* connection_ = nullptr;
    int made_ = 0;
};

// A program started on a display: its own process group, working directory, DISPLAY set,
// extra environment entries, stdout and stderr captured to files in artifactDir().
class Program {
public:
    Program(const Display& display, const std::vector<std::string>& argv,
            const std::filesystem::path& workingDirectory,
            const std::vector<std::string>& environment = {}, const std::string& logName = "");
    // Kills the program's process group if it is still running.
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    const std::filesystem::path& stdoutPath() const { return stdoutPath_; }
    const std::filesystem::path& stderrPath() const { return stderrPath_; }
    std::string stdoutText() const;
    std::string stderrText() const;

    // The next whole stdout line (after those already taken by earlier calls) that contains
    // `text`, waiting at most `timeout`; lines before it are skipped. nullopt on time-out or
    // when the program ended without writing one.
    std::optional<std::string> waitForLine(const std::string& text, Duration timeout = 10s);

    // The program's window: xdotool search --sync --name '^Quillo$' with a time-out.
    std::optional<Window> findWindow(Duration timeout = 10s,
                                     const std::string& namePattern = "^Quillo$") const;

    // Waits at most `timeout` for the program to end; nullopt when it is still running.
    std::optional<ExitStatus> waitForExit(Duration timeout = 10s);
    bool running();
    // Kills the whole process group at once.
    void kill();

    // stdout, stderr and the exit status, for failure messages.
    std::string report();

private:
    const Display* display_;
    pid_t pid_ = -1;
    std::optional<ExitStatus> status_;
    std::filesystem::path stdoutPath_;
    std::filesystem::path stderrPath_;
    std::size_t readOffset_ = 0;
};

}  // namespace e2e

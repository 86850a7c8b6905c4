// Quillo's command line, as a user types it: --help, -h and --version answer and end at once,
// before any window opens or any file is written; anything else is refused with one line on
// stderr and status 2; no argument at all starts the program as ever.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "quillo_screens.h"

using namespace e2e;
using e2e::screens::splashPictureShown;
namespace fs = std::filesystem;

namespace {

int filesIn(const fs::path& folder) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
    return count;
}

int lines(const std::string& text) {
    int count = 0;
    for (const char c : text) count += c == '\n';
    return count;
}

TEST(CommandLine, AnswersEachOptionWithoutAWindowOrAFile) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string stdoutHas;  // "" when stdout must be empty
        std::string stderrHas;  // "" when stderr must be empty
    };
    const std::vector<Case> cases = {
        {{"--help"}, 0, "Usage: quillo [--help | --version]", ""},
        {{"-h"}, 0, "Usage: quillo [--help | --version]", ""},
        {{"--version"}, 0, "Quillo " QUILLO_VERSION "\n", ""},
        {{"--verbose"}, 2, "", "quillo: unknown option '--verbose'; see quillo --help"},
        {{"-v"}, 2, "", "unknown option '-v'"},
        {{"192.168.1.20"}, 2, "", "unknown option '192.168.1.20'"},
        {{""}, 2, "", "unknown option ''"},
        {{"--help", "extra"}, 2, "", "unexpected argument 'extra'"},
        {{"--version", "--help"}, 2, "", "unexpected argument '--help'"},
        // A control character typed is not echoed to the terminal as it stands.
        {{"\x1b[31mred"}, 2, "", "unknown option '?[31mred'"},
    };
    Display display(800, 600);
    ASSERT_TRUE(display.ok()) << display.error();
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "case-" + std::to_string(++n);
        SCOPED_TRACE(name + ": quillo " + (c.arguments.empty() ? "" : c.arguments.front()));
        const fs::path folder = artifactDir() / name;
        fs::create_directories(folder);
        WindowWatch watch(display);
        ASSERT_TRUE(watch.ok());

        std::vector<std::string> argv{QUILLO_PATH};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        Program quillo(display, argv, folder, {}, name);
        const auto status = quillo.waitForExit(10s);
        ASSERT_TRUE(status.has_value()) << "still running\n" << quillo.report();
        EXPECT_EQ(*status, exitedWith(c.status)) << quillo.report();

        const std::string out = quillo.stdoutText();
        const std::string error = quillo.stderrText();
        if (c.stdoutHas.empty()) {
            EXPECT_EQ(out, "");
        } else {
            EXPECT_NE(out.find(c.stdoutHas), std::string::npos) << out;
        }
        if (c.stderrHas.empty()) {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find(c.stderrHas), std::string::npos) << error;
            EXPECT_EQ(lines(error), 1) << error;
        }
        EXPECT_EQ(watch.windowsMade(), 0) << "a window was opened";
        EXPECT_EQ(filesIn(folder), 0) << "a file was written in the working folder";
    }
}

// The same check that finds no window above does find one, and the settings file, when
// Quillo is started with no argument.
TEST(CommandLine, WithNoArgumentOpensTheWindowAndWritesTheSettingsFile) {
    Display display(800, 600);
    ASSERT_TRUE(display.ok()) << display.error();
    const fs::path folder = artifactDir() / "no-argument";
    fs::create_directories(folder);
    WindowWatch watch(display);
    ASSERT_TRUE(watch.ok());

    Program quillo(display, {QUILLO_PATH}, folder);
    const auto window = quillo.findWindow(10s);
    ASSERT_TRUE(window.has_value()) << quillo.report();
    EXPECT_TRUE(window->captureUntil(splashPictureShown, 10s).has_value());
    EXPECT_GE(watch.windowsMade(), 1);
    EXPECT_TRUE(fs::is_regular_file(folder / "QuilloConfig.cfg"));
}

}  // namespace

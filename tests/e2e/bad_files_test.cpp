// Bad files and folders, end to end: the real program started in a working folder whose
// settings file or pictures are broken, or which cannot be written. Each time it starts
// windowed, shows the menu, and its "Exit" ends it with status 0. A picture's absurd header
// must not make it allocate what the header claims: its peak memory is printed and bounded.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <random>

#include "../support/bmp_builder.h"
#include "quillo_session.h"

using namespace e2e;
using namespace session;
namespace fs = std::filesystem;

namespace {

void writeBytes(const fs::path& path, const bmptest::Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bmptest::Bytes readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return bmptest::Bytes(std::istreambuf_iterator<char>(in), {});
}

// The process's peak resident memory so far, in kB (VmHWM); -1 when it cannot be read.
long peakResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

struct BadFolder {
    std::string name;
    std::function<void(const fs::path&)> spoil;
    friend void PrintTo(const BadFolder& c, std::ostream* out) { *out << c.name; }
};

void spoilPicture(const fs::path& folder, const char* picture, const bmptest::Bytes& bytes) {
    writeBytes(folder / picture, bytes);
}

bmptest::Bytes truncated(const fs::path& folder, const char* picture) {
    bmptest::Bytes bytes = readBytes(folder / picture);
    bytes.resize(bytes.size() / 2);
    return bytes;
}

// The picture with a palette that claims more colours than its depth allows.
bmptest::Bytes badPalette() {
    bmptest::Picture p;
    p.width = 11;
    p.height = 11;
    p.bits = 8;
    p.colorsUsed = 4000;
    p.palette = {0x000000, 0xFFFFFF};
    p.pixels = bmptest::rows(11, 11, 1);
    return bmptest::build(p);
}

std::vector<BadFolder> badFolders() {
    std::vector<BadFolder> all;
    // The settings file.
    all.push_back({"SettingsFileIsAFolder", [](const fs::path& f) {
                       fs::remove(f / "QuilloConfig.cfg");
                       fs::create_directory(f / "QuilloConfig.cfg");
                   }});
    all.push_back({"SettingsFileUnreadable", [](const fs::path& f) {
                       // Root reads it all the same: it then reads as windowed.
                       std::ofstream(f / "QuilloConfig.cfg") << "0";
                       fs::permissions(f / "QuilloConfig.cfg", fs::perms::none);
                   }});
    all.push_back({"SettingsFileEmpty", [](const fs::path& f) {
                       std::ofstream(f / "QuilloConfig.cfg", std::ios::trunc);
                   }});
    all.push_back({"SettingsFileHuge", [](const fs::path& f) {
                       std::ofstream out(f / "QuilloConfig.cfg", std::ios::trunc);
                       out << "1";
                       const std::string digits(1 << 20, '7');
                       for (int i = 0; i < 16; ++i) out << digits;  // 16 MB of one number
                   }});
    all.push_back({"SettingsFileGarbage", [](const fs::path& f) {
                       std::mt19937 random(7);
                       bmptest::Bytes bytes(4096);
                       for (auto& b : bytes) b = static_cast<unsigned char>(random());
                       bytes[0] = 0xFF;  // not a number's start
                       writeBytes(f / "QuilloConfig.cfg", bytes);
                   }});
    // Each picture, missing, empty, cut short, with a bad palette, with each absurd header.
    for (const char* picture : {"config.sys", "cursor.bmp"}) {
        const std::string stem = std::string(picture) == "config.sys" ? "Splash" : "Cursor";
        auto add = [&](const std::string& what,
                       std::function<bmptest::Bytes(const fs::path&)> make) {
            const std::string name = stem + what;
            all.push_back(
                {name, [picture, make](const fs::path& f) { spoilPicture(f, picture, make(f)); }});
        };
        all.push_back(
            {stem + "Missing", [picture](const fs::path& f) { fs::remove(f / picture); }});
        add("Empty", [](const fs::path&) { return bmptest::Bytes{}; });
        add("Truncated", [picture](const fs::path& f) { return truncated(f, picture); });
        add("BadPalette", [](const fs::path&) { return badPalette(); });
        add("Claims16384Squared",
            [](const fs::path&) { return bmptest::absurdHeader(16384, 16384, 32); });
        add("Rle8Claims16384Squared",
            [](const fs::path&) { return bmptest::rle8Tiny(16384, 16384); });
        add("Claims30000Squared",
            [](const fs::path&) { return bmptest::absurdHeader(30000, 30000, 24); });
        add("Claims35Terabytes",
            [](const fs::path&) { return bmptest::absurdHeader(262144, 67109120, 16); });
    }
    return all;
}

// "Exit" in the menu ends the program with status 0.
void pressExit(const Display& display, const Window& window, Program& program) {
    window.moveMouse(400, 305);
    display.mouseDown();
    const auto status = program.waitForExit(10s);
    display.mouseUp();
    EXPECT_EQ(status, exitedWith(0)) << program.report();
}

class BadFiles : public ::testing::TestWithParam<BadFolder> {};

TEST_P(BadFiles, StartsWindowedShowsTheMenuAndExitsWithStatusZero) {
    Display display(1024, 768);
    ASSERT_TRUE(display.ok()) << display.error();
    const fs::path folder = workDirectory("work");
    GetParam().spoil(folder);

    Program program(display, {QUILLO_PATH}, folder);
    const auto window = toMenu(program);
    ASSERT_TRUE(window.has_value()) << program.report();
    // Windowed: an 800 x 600 client area on the larger screen.
    const auto geometry = window->geometry();
    ASSERT_TRUE(geometry.has_value());
    EXPECT_EQ(geometry->width, 800);
    EXPECT_EQ(geometry->height, 600);

    const long peakKb = peakResidentKb(program.pid());
    std::printf("bad file: %s: peak RSS %ld kB at the menu\n", GetParam().name.c_str(), peakKb);
    // The sanitized build peaks at about 46 MB with good pictures; the absurd headers once
    // made it allocate 1 GiB and more.
    EXPECT_LT(peakKb, 100 * 1024);

    pressExit(display, *window, program);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadFiles, ::testing::ValuesIn(badFolders()),
                         [](const ::testing::TestParamInfo<BadFolder>& info) {
                             return info.param.name;
                         });

// A working folder that cannot be written: the settings file cannot be created. Permissions do
// not stop root, so for root the folder is bind-mounted read-only over itself, in a mount
// namespace that only the program sees.
TEST(BadFolder, ReadOnlyWorkingFolderStartsWindowedAndExitsWithStatusZero) {
    Display display(1024, 768);
    ASSERT_TRUE(display.ok()) << display.error();
    const fs::path folder = workDirectory("read-only");
    fs::remove(folder / "QuilloConfig.cfg");
    std::vector<std::string> argv;
    if (geteuid() == 0) {
        if (!runCommand({"unshare", "-m", "true"}).ok()) GTEST_SKIP() << "no mount namespace here";
        const std::string dir = folder.string();
        argv = {"unshare",
                "-m",
                "sh",
                "-c",
                "mount --make-rprivate / && mount --bind \"$1\" \"$1\" && "
                "mount -o remount,bind,ro \"$1\" && cd \"$1\" && exec \"$2\"",
                "sh",
                dir,
                QUILLO_PATH};
    } else {
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        argv = {QUILLO_PATH};
    }
    Program program(display, argv, folder);
    const auto window = toMenu(program);
    ASSERT_TRUE(window.has_value()) << program.report();
    const auto geometry = window->geometry();
    ASSERT_TRUE(geometry.has_value());
    EXPECT_EQ(geometry->width, 800);
    pressExit(display, *window, program);
    EXPECT_FALSE(fs::exists(folder / "QuilloConfig.cfg"));
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
}

}  // namespace

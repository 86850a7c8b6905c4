#include "app/settings_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "app/app_state.h"
#include "named_rows.h"
#include "working_dir.h"

namespace {

namespace fs = std::filesystem;
const std::string settingsName = SettingsFile::fileName;

struct LoadCase {
    const char* name;
    std::optional<std::string> content;  // nullopt: no file
    BYTE fullScreen;
    PRINTS_AS_ITS_NAME(LoadCase)
};

// Only a leading integer equal to exactly 1 means full-screen. The wrap-around cases catch a
// reader that overflows instead of saturating (2^32 + 1, 2^64 + 1 and -(2^32 - 1) all wrap to 1).
const LoadCase loadCases[] = {
    {"Missing", std::nullopt, 0},
    {"One", "1", 1},
    {"OneLineEnd", "1\n", 1},
    {"SpaceOne", " 1", 1},
    {"WhiteSpaceOne", "\t\r\n 1", 1},
    {"PlusOne", "+1", 1},
    {"LeadingZero", "01", 1},
    {"OnePointFive", "1.5", 1},
    {"OneLetters", "1abc", 1},
    {"Ten", "10", 0},
    {"Two", "2", 0},
    {"MinusOne", "-1", 0},
    {"Zero", "0", 0},
    {"Empty", "", 0},
    {"Text", "fullscreen", 0},
    {"SignAlone", "+", 0},
    {"SignSpaceOne", "- 1", 0},
    {"BeyondRange", "99999999999999999999", 0},
    {"BeyondRangeNegative", "-99999999999999999999", 0},
    {"Wraps32", "4294967297", 0},
    {"Wraps64", "18446744073709551617", 0},
    {"WrapsNegative32", "-4294967295", 0},
};

class SettingsLoad : public testing::TestWithParam<LoadCase> {
protected:
    FreshWorkingDir dir_;
};

TEST_P(SettingsLoad, SetsTheModeAndLeavesTheFileAsItWas) {
    const LoadCase& c = GetParam();
    if (c.content) writeFile(settingsName, *c.content);
    appState.fullScreen = c.fullScreen ? 0 : 1;  // load must set it either way

    SettingsFile::load();

    EXPECT_EQ(appState.fullScreen, c.fullScreen);
    // A missing file is created holding exactly "0"; any other file keeps its content.
    EXPECT_EQ(readFile(settingsName), c.content.value_or("0"));
}

INSTANTIATE_TEST_SUITE_P(Contents, SettingsLoad, testing::ValuesIn(loadCases), RowName());

class SettingsFileTest : public testing::Test {
protected:
    FreshWorkingDir dir_;
};

TEST_F(SettingsFileTest, LoadGoesOnWindowedWhenTheFileCanBeNeitherReadNorCreated) {
    // A link into a folder that does not exist: opening for reading and for writing both fail
    // (for root as well).
#ifdef _WIN32
    // A link needs a privilege there; a folder in the file's place fails both opens as well.
    fs::create_directory(settingsName);
#else
    fs::create_symlink("no-such-folder/settings", settingsName);
#endif
    appState.fullScreen = 1;

    SettingsFile::load();

    EXPECT_EQ(appState.fullScreen, 0);
#ifdef _WIN32
    EXPECT_TRUE(fs::is_directory(settingsName));
#else
    EXPECT_TRUE(fs::is_symlink(settingsName));
    EXPECT_FALSE(fs::exists("no-such-folder"));
#endif
}

TEST_F(SettingsFileTest, SaveReplacesTheWholeFileAndLeavesTheRunningModeAlone) {
    writeFile(settingsName, "a much longer earlier content\n");
    appState.fullScreen = 0;

    EXPECT_TRUE(SettingsFile::save(1));
    EXPECT_EQ(readFile(settingsName), "1");
    EXPECT_EQ(appState.fullScreen, 0);

    EXPECT_TRUE(SettingsFile::save(0));
    EXPECT_EQ(readFile(settingsName), "0");
}

TEST_F(SettingsFileTest, SaveReportsAFolderInTheFilesPlace) {
    fs::create_directory(settingsName);
    std::string reason;

    EXPECT_FALSE(SettingsFile::save(1, &reason));
    EXPECT_EQ(reason, std::strerror(folderOpenedAsFileErrno));
    EXPECT_TRUE(fs::is_directory(settingsName));
    EXPECT_FALSE(SettingsFile::save(0));  // the reason is optional
}

#ifndef _WIN32
// Runs `body` with the working folder read-only, and says why it could not when it cannot.
// Permissions do not stop root (as CI runs), so for root the folder is bind-mounted read-only
// over itself in a mount namespace of a thread of its own, which nothing else sees.
std::optional<std::string> inReadOnlyFolder(const fs::path& folder,
                                            const std::function<void()>& body, int& expectedError) {
    if (geteuid() != 0) {
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        expectedError = EACCES;
        body();
        return std::nullopt;
    }
    expectedError = EROFS;
    std::optional<std::string> problem;
    std::thread isolated([&] {
        const std::string path = folder.string();
        // Its own file-system view and mounts, private so the mount reaches no one else.
        if (unshare(CLONE_FS | CLONE_NEWNS) != 0) {
            problem = std::string("unshare: ") + std::strerror(errno);
        } else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                   mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                   mount(nullptr, path.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                         nullptr) != 0) {
            problem = std::string("mount: ") + std::strerror(errno);
        } else if (chdir(path.c_str()) != 0) {  // into the read-only mount, not the folder under it
            problem = std::string("chdir: ") + std::strerror(errno);
        } else {
            body();
        }
    });
    isolated.join();
    return problem;
}
#endif

TEST_F(SettingsFileTest, SaveReportsAReadOnlyFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "a read-only folder does not stop Windows from writing into it";
#else
    std::string reason;
    bool saved = true;
    bool exists = true;
    int expectedError = 0;
    const auto problem = inReadOnlyFolder(
        dir_.path(),
        [&] {
            saved = SettingsFile::save(1, &reason);
            exists = fs::exists(settingsName);
        },
        expectedError);
    if (problem) GTEST_SKIP() << "no read-only folder for root here: " << *problem;

    EXPECT_FALSE(saved);
    EXPECT_EQ(reason, std::strerror(expectedError));
    EXPECT_FALSE(exists);
    EXPECT_FALSE(fs::exists(settingsName));  // nor under the mount
#endif
}

TEST_F(SettingsFileTest, LoadGoesOnWindowedInAReadOnlyFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "a read-only folder does not stop Windows from writing into it";
#else
    appState.fullScreen = 1;
    int expectedError = 0;
    const auto problem = inReadOnlyFolder(
        dir_.path(), [] { SettingsFile::load(); }, expectedError);
    if (problem) GTEST_SKIP() << "no read-only folder for root here: " << *problem;

    EXPECT_EQ(appState.fullScreen, 0);
    EXPECT_FALSE(fs::exists(settingsName));
#endif
}

}  // namespace

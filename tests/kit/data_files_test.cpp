// Where a data file is looked for: the working folder wins, then the data folders in order;
// with no copy anywhere the bare name comes back, so opening it fails as it always did.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/files/data_files.h"
#include "support/fresh_folder.h"

namespace {

namespace fs = std::filesystem;

// A scratch tree: work/ (made the working folder for the test), first/, second/.
class DataFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = makeFreshFolder("quillo-data-");
        ASSERT_FALSE(root_.empty());
        for (const char* folder : {"work", "first", "second"}) fs::create_directory(root_ / folder);
        previous_ = fs::current_path();
        fs::current_path(root_ / "work");
    }
    void TearDown() override {
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    void put(const std::string& folder, const std::string& file) {
        std::ofstream(root_ / folder / file) << folder;
    }
    std::vector<std::string> folders() const {
        return {(root_ / "first").string(), (root_ / "second").string()};
    }
    std::string in(const std::string& folder, const std::string& file) const {
        return (root_ / folder / file).string();
    }

    fs::path root_;
    fs::path previous_;
};

TEST_F(DataFilesTest, TheWorkingFolderWinsThenTheFoldersInOrder) {
    struct Case {
        const char* what;
        std::vector<std::string> holders;  // folders holding cursor.bmp
        std::string expected;              // "" for the bare name
    };
    const std::vector<Case> cases = {
        {"everywhere", {"work", "first", "second"}, ""},
        {"working folder only", {"work"}, ""},
        {"both data folders", {"first", "second"}, "first"},
        {"second data folder only", {"second"}, "second"},
        {"nowhere", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* folder : {"work", "first", "second"})
            fs::remove(root_ / folder / "cursor.bmp");
        for (const std::string& holder : c.holders) put(holder, "cursor.bmp");
        const std::string expected =
            c.expected.empty() ? "cursor.bmp" : in(c.expected, "cursor.bmp");
        EXPECT_EQ(findDataFile("cursor.bmp", folders()), expected);
    }
}

TEST_F(DataFilesTest, AFolderOfThatNameIsNoFile) {
    fs::create_directory(root_ / "work" / "config.sys");
    fs::create_directory(root_ / "first" / "config.sys");
    put("second", "config.sys");
    EXPECT_EQ(findDataFile("config.sys", folders()), in("second", "config.sys"));
}

TEST_F(DataFilesTest, ANameWithAFolderIsTakenAsItStands) {
    put("first", "cursor.bmp");
    fs::create_directory(root_ / "first" / "sub");
    put("first/sub", "cursor.bmp");
    EXPECT_EQ(findDataFile("sub/cursor.bmp", folders()), "sub/cursor.bmp");
    EXPECT_EQ(findDataFile("../first/cursor.bmp", folders()), "../first/cursor.bmp");
    EXPECT_EQ(findDataFile("", folders()), "");
}

TEST(DataFolders, EndWithTheRunningProgramsOwnFolder) {
    const std::string exeFolder = executableFolder();
    ASSERT_FALSE(exeFolder.empty());
    EXPECT_TRUE(fs::path(exeFolder).is_absolute());
#ifdef _WIN32
    EXPECT_TRUE(fs::is_regular_file(fs::path(exeFolder) / "kit_tests.exe")) << exeFolder;
#else
    EXPECT_TRUE(fs::is_regular_file(fs::path(exeFolder) / "kit_tests")) << exeFolder;
#endif

    const std::vector<std::string> all = dataFileFolders();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), fs::path(exeFolder).lexically_normal().string());
#ifdef _WIN32
    // The Windows copy is one folder: nothing is installed elsewhere.
    EXPECT_EQ(all.size(), 1u);
#else
    // The installed data folder is absolute and named after the program.
    EXPECT_TRUE(fs::path(all.front()).is_absolute());
    EXPECT_EQ(fs::path(all.front()).filename(), "quillo");
#endif
}

#ifdef _WIN32
TEST_F(DataFilesTest, AWindowsPathIsTakenAsItStands) {
    put("first", "cursor.bmp");
    EXPECT_EQ(findDataFile("sub\\cursor.bmp", folders()), "sub\\cursor.bmp");
    EXPECT_EQ(findDataFile("C:cursor.bmp", folders()), "C:cursor.bmp");
}
#endif

}  // namespace

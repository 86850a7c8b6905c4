// The pictures folder as xdg-user-dir would name it, read from user-dirs.dirs without running
// it, the fall-back to ~/Pictures, and making the folders.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/pictures_folder.h"
#include "support/fresh_folder.h"

namespace {

#ifndef _WIN32

// Gives each test a home folder of its own under the temporary directory and points HOME at it, so
// the lookups read only what the test wrote and never the real user's settings.
class PicturesFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillo-folders-XXXXXX");
        // mkdtemp replaces the six X's in place, which is why the pattern is a writable string and
        // becomes the root only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        home = root / "home";
        std::filesystem::create_directories(home / ".config");
        // Both variables are saved before either is changed; TearDown puts back these values.
        saveVariable("HOME", oldHome);
        saveVariable("XDG_CONFIG_HOME", oldConfig);
        setenv("HOME", home.c_str(), 1);
        // With this unset the lookup falls back to .config in the home folder, where the table's
        // cases write their file.
        unsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override {
        restoreVariable("HOME", oldHome);
        restoreVariable("XDG_CONFIG_HOME", oldConfig);
        // The error_code overload does not throw, so a folder that cannot be removed does not fail
        // the test.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    void writeUserDirs(const std::string& text, const std::filesystem::path& config) {
        std::filesystem::create_directories(config);
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the test asks for the folder.
        std::ofstream(config / "user-dirs.dirs") << text;
    }
    static void saveVariable(const char* name, std::optional<std::string>& saved) {
        // An unset variable leaves the optional empty, which keeps it apart from one set to an
        // empty string; restoreVariable then unsets it again.
        if (const char* value = std::getenv(name)) saved = value;
    }
    static void restoreVariable(const char* name, const std::optional<std::string>& saved) {
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }
    std::filesystem::path root, home;
    std::optional<std::string> oldHome, oldConfig;
};

struct UserDirsCase {
    const char* text;      // user-dirs.dirs in ~/.config
    const char* expected;  // relative to the home folder when it does not start with '/'
};

class PicturesFolderTableTest : public PicturesFolderTest,
                                public ::testing::WithParamInterface<UserDirsCase> {};

TEST_P(PicturesFolderTableTest, ReadsTheFileAsXdgUserDirDoes) {
    writeUserDirs(GetParam().text, home / ".config");
    // An absolute expectation is compared as it stands; a relative one is joined to the home
    // folder, whose path differs on each run. "Bilder" thus becomes the test's home followed by
    // /Bilder.
    const std::string expected = GetParam().expected;
    EXPECT_EQ(picturesFolder(), expected[0] == '/' ? expected : (home / expected).string())
        << GetParam().text;
}

// Together the cases fix the reading rules: leading blanks and other keys are skipped, the last
// assignment wins, escaped quotes are unescaped and a trailing slash is dropped. A value must
// begin with a slash or with $HOME as a whole name, so $HOMEWORK/x falls back to Pictures, as does
// a value without quotes.
INSTANTIATE_TEST_SUITE_P(
    Files, PicturesFolderTableTest,
    ::testing::Values(
        UserDirsCase{"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "Bilder"},
        UserDirsCase{"# comment\nXDG_MUSIC_DIR=\"$HOME/M\"\n  XDG_PICTURES_DIR=\"/srv/art/\"\n",
                     "/srv/art"},
        UserDirsCase{"XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "B"},
        UserDirsCase{"XDG_PICTURES_DIR=\"$HOME/My \\\"Art\\\"\"\n", "My \"Art\""},
        UserDirsCase{"XDG_PICTURES_DIR=\"$HOME/\"\n", "Pictures"},  // turned off
        UserDirsCase{"XDG_PICTURES_DIR=\"relative/path\"\n", "Pictures"},
        UserDirsCase{"XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n", "Pictures"},
        UserDirsCase{"XDG_PICTURES_DIR=$(rm -rf ~)\n", "Pictures"},  // read, never run
        UserDirsCase{"", "Pictures"}));

TEST_F(PicturesFolderTest, XdgConfigHomeIsWhereTheFileIsAndItsAbsenceMeansPictures) {
    // No user-dirs.dirs exists anywhere yet, so this is the plain fall-back.
    EXPECT_EQ(picturesFolder(), (home / "Pictures").string());
    writeUserDirs("XDG_PICTURES_DIR=\"$HOME/Elsewhere\"\n", root / "config");
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    EXPECT_EQ(picturesFolder(), (home / "Elsewhere").string());
    // A relative value counts as unset, so the lookup returns to ~/.config; this test wrote no
    // file there, hence Pictures and not Elsewhere.
    setenv("XDG_CONFIG_HOME", "not/absolute", 1);  // ignored, as the folder names say
    EXPECT_EQ(picturesFolder(), (home / "Pictures").string());
}

TEST_F(PicturesFolderTest, MakesNestedFoldersAndSaysWhyItCannot) {
    std::string why;
    const std::filesystem::path nested = home / "Pictures" / "Quillo";
    EXPECT_TRUE(makeFolders(nested.string(), why)) << why;
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    EXPECT_TRUE(makeFolders(nested.string(), why)) << why;  // already there
    std::ofstream(home / "a-file") << "x";
    // Here a plain file stands in the middle of the path, and further down it is the last part
    // itself; both must give the same reason, although in the second case the name does exist.
    EXPECT_FALSE(makeFolders((home / "a-file" / "Quillo").string(), why));
    EXPECT_EQ(why, "Not a directory");
    EXPECT_FALSE(makeFolders((home / "a-file").string(), why));
    EXPECT_EQ(why, "Not a directory");
}

TEST_F(PicturesFolderTest, PathsUnderTheHomeFolderAreShownWithATilde) {
    EXPECT_EQ(pathForPeople((home / "Pictures" / "x.png").string()), "~/Pictures/x.png");
    EXPECT_EQ(pathForPeople(home.string()), "~");
    // Appending without a slash names a sibling such as homework/x, which shares the home folder's
    // leading characters but is not inside it. Only a match that ends at a separator may become a
    // tilde.
    EXPECT_EQ(pathForPeople(home.string() + "work/x"), home.string() + "work/x");
    EXPECT_EQ(pathForPeople("/srv/x.png"), "/srv/x.png");
}

#else  // _WIN32: the shell names the folder; the override stands in for user-dirs.dirs.

// The test program's own pictures folder (its home's) is put back after each test.
class PicturesFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = makeFreshFolder("quillo-folders-");
        ASSERT_FALSE(root.empty());
        // Read before any test sets an override, so that TearDown can put the same folder back for
        // the tests that follow.
        programs = picturesFolder();
    }
    void TearDown() override {
        platformtest::usePicturesFolder(programs);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::filesystem::path root;
    std::string programs;
};

TEST_F(PicturesFolderTest, TheShellsFolderUnlessATestPutsAnotherInItsPlace) {
    // nullopt removes the override that is in force for the test program, so the next call gets
    // the shell's own answer.
    platformtest::usePicturesFolder(std::nullopt);
    const std::string shells = picturesFolder();
    ASSERT_FALSE(shells.empty());
    EXPECT_TRUE(std::filesystem::path(shells).is_absolute()) << shells;
    platformtest::usePicturesFolder((root / "Art").string());
    EXPECT_EQ(picturesFolder(), (root / "Art").string());
    platformtest::usePicturesFolder(std::nullopt);
    EXPECT_EQ(picturesFolder(), shells);
}

TEST_F(PicturesFolderTest, MakesNestedFoldersAndSaysWhyItCannot) {
    std::string why;
    const std::filesystem::path nested = root / "Pictures" / "Quillo";
    EXPECT_TRUE(makeFolders(nested.string(), why)) << why;
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    EXPECT_TRUE(makeFolders(nested.string(), why)) << why;  // already there
    // The app joins names with '/'.
    EXPECT_TRUE(makeFolders(nested.string() + "/More", why)) << why;
    EXPECT_TRUE(std::filesystem::is_directory(nested / "More"));
    std::ofstream(root / "a-file") << "x";
    // Emptied before each failing call, so that a non-empty text afterwards can only come from
    // that call.
    why.clear();
    EXPECT_FALSE(makeFolders((root / "a-file" / "Quillo").string(), why));
    EXPECT_FALSE(why.empty());
    why.clear();
    EXPECT_FALSE(makeFolders((root / "a-file").string(), why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(makeFolders("", why));
    EXPECT_EQ(why, "No folder to save in");
}

TEST(PathsForPeople, AreWrittenWithBackslashes) {
    // The input mixes both separators, as happens when names are joined with a slash to a path
    // from the shell.
    EXPECT_EQ(pathForPeople("C:\\Users\\ann\\Pictures/Quillo/x.png"),
              "C:\\Users\\ann\\Pictures\\Quillo\\x.png");
    EXPECT_EQ(pathForPeople("D:\\Art"), "D:\\Art");
}

#endif  // _WIN32

}  // namespace

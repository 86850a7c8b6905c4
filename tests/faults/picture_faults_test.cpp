// Saves that meet real faults, each in a process of its own (support/picture_saver_main.cpp)
// with writes slowed or renameat2 refused by a preloaded library (support/slow_writes.cpp):
// a save killed half-way leaves no file under a picture's name, its temporary goes at the next
// save into the folder while another process's save in progress is kept and ends whole, and a
// file system that refuses renameat2 still gets whole pictures and never one over another file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/tx.h"
#include "support/fresh_folder.h"
#include "support/png_check.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool isTemporary(const fs::path& path) {
    const std::string name = path.filename().string();
    return name.rfind(".Quillo-", 0) == 0 && path.extension() == ".partial";
}

std::vector<fs::path> temporariesIn(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (isTemporary(entry.path())) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

// Every file under a .png name is a whole PNG (gtest failures name the others).
void expectEveryPngWhole(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".png") continue;
        EXPECT_EQ(testsupport::pngFacts(testsupport::readWholeFile(entry.path())).fault, "")
            << entry.path();
    }
}

// The saver program run on `fileName` with extra environment entries, its output kept in
// files beside the test's folder; killed when dropped.
class Saver {
public:
    Saver(const fs::path& fileName, const std::vector<std::string>& extra, const fs::path& logs,
          int saves = 1)
        : out_(logs / (fileName.stem().string() + ".out")),
          err_(logs / (fileName.stem().string() + ".err")) {
        std::vector<std::string> entries;
        for (char** entry = environ; *entry != nullptr; ++entry) entries.push_back(*entry);
        // The preloaded library comes ahead of the sanitizers' runtime, which would refuse it.
        const char* asan = std::getenv("ASAN_OPTIONS");
        entries.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                          ":verify_asan_link_order=0:detect_leaks=0");
        entries.insert(entries.end(), extra.begin(), extra.end());
        std::vector<char*> environment;
        for (std::string& entry : entries) environment.push_back(entry.data());
        environment.push_back(nullptr);
        std::string program = PICTURE_SAVER_PATH;
        std::string name = fileName.string();
        std::string count = std::to_string(saves);
        char* argv[] = {program.data(), name.data(), count.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environment.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Saver() {
        if (pid_ > 0) kill();
    }
    Saver(const Saver&) = delete;
    Saver& operator=(const Saver&) = delete;

    bool started() const { return pid_ > 0; }
    void kill() {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // The exit status, or -1 when it has not ended within `timeout` (or was killed).
    int wait(std::chrono::milliseconds timeout) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }
    std::string output() const { return testsupport::readWholeFile(out_); }
    std::string errors() const { return testsupport::readWholeFile(err_); }

private:
    fs::path out_;
    fs::path err_;
    pid_t pid_ = -1;
};

class PictureFaultsTest : public testing::Test {
protected:
    void SetUp() override {
        root = makeFreshFolder("quillo-picture-faults-");
        ASSERT_FALSE(root.empty());
        root = fs::canonical(root);
        folder = root / "Quillo";
        fs::create_directory(folder);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // Writes into the pictures folder slowed to about 3 KB a second.
    std::vector<std::string> slowWrites() const {
        return {"LD_PRELOAD=" SLOW_WRITES_PATH, "QUILLO_SLOW_WRITES_UNDER=" + folder.string(),
                "QUILLO_SLOW_WRITES_PIECE=64", "QUILLO_SLOW_WRITES_PAUSE_MS=20"};
    }
    // The temporary that comes to be in the folder besides `known`, once it holds some bytes.
    fs::path newTemporary(const std::vector<fs::path>& known) const {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < until) {
            for (const fs::path& path : temporariesIn(folder)) {
                std::error_code error;
                if (std::find(known.begin(), known.end(), path) == known.end() &&
                    fs::file_size(path, error) > 0 && !error)
                    return path;
            }
            std::this_thread::sleep_for(5ms);
        }
        return {};
    }

    fs::path root;
    fs::path folder;
};

TEST_F(PictureFaultsTest, ASaveKilledHalfWayLeavesNoPictureAndOnlyItsTemporaryGoesNextTime) {
    Saver killed(folder / "killed.png", slowWrites(), root);
    ASSERT_TRUE(killed.started());
    const fs::path killedTemporary = newTemporary({});
    ASSERT_FALSE(killedTemporary.empty()) << killed.errors();
    // A second copy starts its save meanwhile: its own sweep keeps the first one's temporary.
    Saver alive(folder / "alive.png", slowWrites(), root);
    ASSERT_TRUE(alive.started());
    const fs::path aliveTemporary = newTemporary({killedTemporary});
    ASSERT_FALSE(aliveTemporary.empty()) << alive.errors();
    EXPECT_TRUE(fs::exists(killedTemporary));

    std::this_thread::sleep_for(300ms);
    killed.kill();
    EXPECT_FALSE(fs::exists(folder / "killed.png"));
    EXPECT_TRUE(fs::exists(killedTemporary));
    expectEveryPngWhole(folder);

    // The next save here takes the dead one's temporary and leaves the live one's.
    const HDC picture = txCreateCompatibleDC(40, 30);
    std::string why;
    EXPECT_TRUE(txSaveImage(picture, (folder / "next.png").string().c_str(), &why)) << why;
    txDeleteDC(picture);
    EXPECT_FALSE(fs::exists(killedTemporary));
    ASSERT_TRUE(fs::exists(aliveTemporary)) << "the save in progress lost its temporary";

    ASSERT_EQ(alive.wait(60s), 0) << alive.output() << alive.errors();
    EXPECT_EQ(alive.output().rfind("saved " + (folder / "alive.png").string() + " ", 0), 0u)
        << alive.output();
    const testsupport::PngFacts png =
        testsupport::pngFacts(testsupport::readWholeFile(folder / "alive.png"));
    EXPECT_EQ(png.fault, "");
    EXPECT_EQ(png.width, 800u);
    EXPECT_EQ(png.height, 500u);
    expectEveryPngWhole(folder);
    EXPECT_TRUE(temporariesIn(folder).empty());
}

TEST_F(PictureFaultsTest, WhereRenameat2IsRefusedPicturesAreStillWholeAndNeverOverAFile) {
    std::ofstream(folder / "x.png") << "someone else's";
    Saver saver(folder / "x.png", {"LD_PRELOAD=" SLOW_WRITES_PATH, "QUILLO_REFUSE_RENAMEAT2=1"},
                root, 2);
    ASSERT_TRUE(saver.started());
    ASSERT_EQ(saver.wait(60s), 0) << saver.output() << saver.errors();
    // The library said it refused: the moves went the other way.
    EXPECT_NE(saver.errors().find("renameat2 refused"), std::string::npos) << saver.errors();
    const std::string output = saver.output();
    EXPECT_NE(output.find("saved " + (folder / "x (2).png").string() + " "), std::string::npos)
        << output;
    EXPECT_NE(output.find("saved " + (folder / "x (3).png").string() + " "), std::string::npos)
        << output;
    EXPECT_EQ(testsupport::readWholeFile(folder / "x.png"), "someone else's");
    for (const char* name : {"x (2).png", "x (3).png"})
        EXPECT_EQ(testsupport::pngFacts(testsupport::readWholeFile(folder / name)).fault, "")
            << name;
    EXPECT_TRUE(temporariesIn(folder).empty());
}

}  // namespace

// The real program killed in the middle of saving its picture: with its writes slowed by a
// preloaded library (support/slow_writes.cpp), Ctrl+S on the host and SIGKILL while the file is
// being written leave no file under a .png name that is not a whole PNG, and the next Ctrl+S
// into the same folder removes the temporary the killed save left and saves a whole picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "linked_pair.h"
#include "support/png_check.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

bool isTemporary(const fs::path& path) {
    return path.filename().string().rfind(".Quillo-", 0) == 0 && path.extension() == ".partial";
}

struct FolderLook {
    std::vector<fs::path> pictures;     // under .png names
    std::vector<fs::path> temporaries;  // the saves' temporaries
};

FolderLook look(const fs::path& folder) {
    FolderLook found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".png") found.pictures.push_back(entry.path());
        if (isTemporary(entry.path())) found.temporaries.push_back(entry.path());
    }
    return found;
}

void expectWholePngs(const std::vector<fs::path>& pictures) {
    for (const fs::path& picture : pictures)
        EXPECT_EQ(testsupport::pngFacts(testsupport::readWholeFile(picture)).fault, "") << picture;
}

bool saveNoticeShown(const Screenshot& shot) {
    return shot.count(405, 505, 645, 560, green, 30) > 50;
}

TEST(KilledWhileSaving, LeavesNoBrokenPictureAndTheNextSaveClearsItsTemporary) {
#if !defined(QUILLO_PATH) || !defined(QUILLO_SLOW_WRITES_PATH)
    GTEST_SKIP() << "the program or the slow-writes library was not built";
#else
    SKIP_WITHOUT_OWN_NETWORK();
    fs::path folder;
    {
        Copy host = linuxCopy("host");
        const fs::path pictures = fs::weakly_canonical(picturesFolder(host));
        folder = pictures / "Quillo";
        const char* asan = std::getenv("ASAN_OPTIONS");
        // Pieces of 32 bytes every 20 ms: a picture of a few kilobytes takes seconds.
        host.environment = {"LD_PRELOAD=" QUILLO_SLOW_WRITES_PATH,
                            "QUILLO_SLOW_WRITES_UNDER=" + pictures.string(),
                            "QUILLO_SLOW_WRITES_PIECE=32", "QUILLO_SLOW_WRITES_PAUSE_MS=20",
                            // The library is loaded ahead of the sanitizers' runtime.
                            std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                                ":verify_asan_link_order=0"};
        LinkedPair pair(host, linuxCopy("join"));
        ASSERT_NO_FATAL_FAILURE(pair.link());
        stroke(pair.host(), 100, 150, 300, 150);
        stroke(pair.host(), 120, 200, 320, 420);
        pair.host().window()->moveMouse(500, 560);
        std::this_thread::sleep_for(300ms);

        ASSERT_TRUE(pair.host().display().key("ctrl+s"));
        // The save is under way once its temporary holds some bytes.
        fs::path temporary;
        for (const auto until = std::chrono::steady_clock::now() + 10s;
             temporary.empty() && std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(5ms)) {
            for (const fs::path& found : look(folder).temporaries) {
                std::error_code error;
                if (fs::file_size(found, error) > 0 && !error) temporary = found;
            }
        }
        ASSERT_FALSE(temporary.empty()) << "no save began\n" << pair.host().program().report();
        std::this_thread::sleep_for(300ms);
        pair.host().program().kill();
        ASSERT_TRUE(pair.host().program().waitForExit(5s).has_value());

        const FolderLook afterKill = look(folder);
        expectWholePngs(afterKill.pictures);
        EXPECT_TRUE(afterKill.pictures.empty());
        // Killed before the move: the temporary is all there is.
        EXPECT_EQ(afterKill.temporaries, std::vector<fs::path>{temporary});
    }

    // Quillo again, writing at full speed into the same folder.
    LinkedPair pair(linuxCopy("host"), linuxCopy("join"));
    ASSERT_NO_FATAL_FAILURE(pair.link());
    pair.host().window()->moveMouse(500, 560);
    ASSERT_TRUE(pair.host().display().key("ctrl+s"));
    const auto notice = pair.host().window()->captureUntil(saveNoticeShown, 10s);
    ASSERT_TRUE(notice && saveNoticeShown(*notice)) << pair.host().program().report();
    const FolderLook afterSave = look(folder);
    EXPECT_TRUE(afterSave.temporaries.empty());
    ASSERT_EQ(afterSave.pictures.size(), 1u);
    expectWholePngs(afterSave.pictures);
    const testsupport::PngFacts png =
        testsupport::pngFacts(testsupport::readWholeFile(afterSave.pictures[0]));
    EXPECT_EQ(png.width, 800u);
    EXPECT_EQ(png.height, 500u);
#endif
}

}  // namespace

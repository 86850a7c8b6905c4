// Keeping the drawing: the picture saved when the link ends and on Ctrl+S holds the panes'
// pixels as shown, under a name of date and time in the pictures folder, and a folder that
// cannot be written gives the failure line while the screen still ends normally.
#include <SDL.h>
#include <SDL_image.h>
#ifndef _WIN32
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include <regex>
#include <vector>

#include "app/shared_picture.h"
#include "shared_canvas_peer.h"
#include "support/fresh_folder.h"

namespace {

using canvastest::closeNotice;
using canvastest::SharedCanvasTest;
using canvastest::waitFor;

// The PNG's pixels as COLORREFs, or empty when it cannot be read.
std::vector<COLORREF> readPng(const std::filesystem::path& file, int& width, int& height) {
    std::vector<COLORREF> pixels;
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (loaded == nullptr) return pixels;
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_XBGR8888, 0);
    SDL_FreeSurface(loaded);
    if (surface == nullptr) return pixels;
    width = surface->w;
    height = surface->h;
    for (int y = 0; y < height; ++y) {
        const char* bytes = static_cast<const char*>(surface->pixels) +
                            std::size_t(y) * std::size_t(surface->pitch);
        const auto* row = reinterpret_cast<const COLORREF*>(bytes);
        for (int x = 0; x < width; ++x) pixels.push_back(row[x] & 0x00FFFFFFu);
    }
    SDL_FreeSurface(surface);
    return pixels;
}

std::string peerState(int x, int y, int leftDown) {
    return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(leftDown) +
           " 0 0 255 3.500000";
}

// Draws a few own strokes and friend strokes, frame by frame.
void drawBothSides(const std::function<std::string(const std::string&)>& exchange) {
    txtest::movePointer(30, 40);
    txtest::setLeftButton(true);
    for (int i = 0; i < 12; ++i) {
        txtest::movePointer(30 + 25 * i, 40 + 30 * i);
        ASSERT_FALSE(exchange(peerState(390 - 30 * i, 20 + 35 * i, 1)).empty());
    }
    txtest::setLeftButton(false);
    ASSERT_FALSE(exchange(peerState(0, 0, 0)).empty());
}

TEST_F(SharedCanvasTest, TheLinkEndingSavesThePanesAsShownUnderTheDateAndTime) {
    start();
    ASSERT_FALSE(readMessage().empty());
    drawBothSides([this](const std::string& text) { return exchange(text); });
    reply(closeNotice);
    ASSERT_TRUE(waitFor(endingShown));

    const auto saved = filesIn(pictures / "Quillo");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(std::regex_match(saved[0].filename().string(),
                                 std::regex(R"(Quillo \d{4}-\d\d-\d\d \d\d-\d\d-\d\d\.png)")))
        << saved[0];
    int width = 0, height = 0;
    const std::vector<COLORREF> picture = readPng(saved[0], width, height);
    ASSERT_EQ(width, 800);
    ASSERT_EQ(height, 500);
    const HDC own = SharedCanvasScreen::ownPane();
    const HDC friendPane = SharedCanvasScreen::friendPane();
    int inked = 0;
    // Below the headings: the own pane shown 399 x 499, the separator, the friend pane 400 x 500.
    for (int y = 40; y < 500; ++y)
        for (int x = 0; x < 800; ++x) {
            const COLORREF got = picture[std::size_t(y) * 800 + std::size_t(x)];
            COLORREF expected = 0x000000;
            if (x < 399 && y < 499)
                expected = panePixel(own, x, y);
            else if (x == 400)
                expected = canvastest::textColor;
            else if (x > 400)
                expected = panePixel(friendPane, x - 401, y);
            ASSERT_EQ(got, expected) << "at (" << x << ", " << y << ")";
            inked += got != 0 ? 1 : 0;
        }
    EXPECT_GT(inked, 2000);
    // The headings are there; no pointer, ring or bar (the picture ends above the bar).
    int headingInk = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 800; ++x)
            headingInk += picture[std::size_t(y) * 800 + std::size_t(x)] == canvastest::textColor;
    EXPECT_GT(headingInk, 20);
    txtest::typeText("k");
    EXPECT_TRUE(waitReturned());
}

TEST_F(SharedCanvasTest, CtrlSSavesAtOnceAndExitSavesAgainUnderAnotherName) {
    start();
    ASSERT_FALSE(readMessage().empty());
    drawBothSides([this](const std::string& text) { return exchange(text); });
    txtest::setKey(VK_CONTROL, true);
    txtest::setKey('S', true);
    txtest::setKey('S', false);
    txtest::setKey(VK_CONTROL, false);
    ASSERT_FALSE(exchange(idle()).empty());
    ASSERT_FALSE(exchange(idle()).empty());
    EXPECT_EQ(filesIn(pictures / "Quillo").size(), 1u);
    // The notice shows in the bar, between the palette and the buttons.
    int notice = 0;
    for (int y = 501; y < 600; ++y)
        for (int x = 401; x < 650; ++x) notice += txtest::presentedPixel(x, y) != 0x000000;
    EXPECT_GT(notice, 50);
    // Two seconds on, it is gone again.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    ASSERT_FALSE(exchange(idle()).empty());
    ASSERT_FALSE(exchange(idle()).empty());
    notice = 0;
    for (int y = 501; y < 600; ++y)
        for (int x = 401; x < 650; ++x) notice += txtest::presentedPixel(x, y) != 0x000000;
    EXPECT_EQ(notice, 0);
    // S alone saves nothing.
    txtest::setKey('S', true);
    txtest::setKey('S', false);
    ASSERT_FALSE(exchange(idle()).empty());
    EXPECT_EQ(filesIn(pictures / "Quillo").size(), 1u);

    txtest::movePointer(750, 550);
    txtest::setLeftButton(true);
    EXPECT_EQ(exchange(idle()), closeNotice);
    ASSERT_TRUE(waitReturned());
    EXPECT_EQ(filesIn(pictures / "Quillo").size(), 2u);  // never over the first
}

#ifdef _WIN32
// A read-only folder still takes new files on Windows: a file in the folder's place stands in
// for one that cannot be saved into.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::filesystem::path& path) : path_(path) {
        std::ofstream(path) << "not a folder";
    }
    ~ReadOnlyFolder() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    bool usable() const { return std::filesystem::is_regular_file(path_); }

private:
    std::filesystem::path path_;
};
#else
// A folder nobody may write in; as root (as CI runs), one marked immutable.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::filesystem::path& path) : path_(path) {
        std::filesystem::create_directories(path);
        std::filesystem::permissions(
            path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        if (geteuid() == 0) immutable_ = setImmutable(true);
    }
    ~ReadOnlyFolder() {
        if (immutable_) setImmutable(false);
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
    }
    bool usable() const { return geteuid() != 0 || immutable_; }

private:
    bool setImmutable(bool on) {
        const int fd = open(path_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        return done;
    }
    std::filesystem::path path_;
    bool immutable_ = false;
};
#endif

TEST_F(SharedCanvasTest, AReadOnlyPicturesFolderGivesTheFailureLineAndTheScreenStillEnds) {
    const std::filesystem::path folder = pictures.parent_path() / "read-only";
    ReadOnlyFolder readOnly(folder);
    if (!readOnly.usable()) GTEST_SKIP() << "no way to make a folder read-only for root here";
    testsupport::usePicturesFolder(folder);

    const SavedPicture direct =
        saveSharedPicture(SharedCanvasScreen::ownPane(), SharedCanvasScreen::friendPane());
    EXPECT_FALSE(direct.saved);
    EXPECT_FALSE(direct.why.empty());
    EXPECT_EQ(endingLineOf(direct), "Your picture could not be saved: " + direct.why);

    start();
    ASSERT_FALSE(readMessage().empty());
    reply(closeNotice);
    ASSERT_TRUE(waitFor(endingShown));
    EXPECT_TRUE(filesIn(folder).empty());
    txtest::typeText("k");
    EXPECT_TRUE(waitReturned());
    EXPECT_EQ(txtest::redrawLockCount(), 0);
}

TEST(PictureFileName, IsTheDateAndTime) {
    std::tm when{};
    when.tm_year = 2026 - 1900, when.tm_mon = 11, when.tm_mday = 21;
    when.tm_hour = 14, when.tm_min = 5, when.tm_sec = 9;
    EXPECT_EQ(pictureFileName(when), "Quillo 2026-12-21 14-05-09.png");
}

}  // namespace

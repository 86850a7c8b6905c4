// Picture files: a picture shows under its name only once it is whole and never over another
// file (a name taken by the time of the move sends it to the next number), a failure leaves
// neither the name nor a temporary, and a new save removes the temporaries nobody holds any
// more while keeping the one another save is still writing.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/files/picture_file.h"
#include "kit/tx.h"
#include "support/fresh_folder.h"
#include "support/png_check.h"

namespace {

namespace fs = std::filesystem;

// Drives PictureFile directly and through txSaveImage, and judges each save by what is left in the
// folder. The fixture gives each test a fresh folder, and its listing helpers separate temporaries
// from finished pictures. A save runs in a fixed order: construction opens the temporary, write
// fills it, and finish moves it to a free name and returns that name, or an empty string on
// failure. Several tests step in between those calls, because that is where names get taken and
// other saves run.
void writeFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// The prefix and the suffix are 8 characters each, so a length above 16 demands at least one
// character between them. That test also has to come before the compare, where size() - 8 would
// wrap round for a shorter name.
bool looksLikeTemporary(const std::string& name) {
    return name.rfind(".Quillo-", 0) == 0 && name.size() > 16 &&
           name.compare(name.size() - 8, 8, ".partial") == 0;
}

class PictureFileTest : public testing::Test {
protected:
    void SetUp() override {
        folder = makeFreshFolder("quillo-picture-file-");
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override {
        // With an error code remove_all reports a failure instead of throwing, so cleaning up
        // cannot fail a test that passed.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    std::string in(const std::string& name) const { return (folder / name).string(); }
    // The names in `where` (the test's folder by default), sorted.
    std::vector<std::string> names(const fs::path& where = {}) const {
        std::vector<std::string> found;
        std::error_code error;
        // The error code makes a folder that cannot be opened give an empty list instead of an
        // exception.
        for (const auto& entry : fs::directory_iterator(where.empty() ? folder : where, error))
            found.push_back(entry.path().filename().string());
        // A directory is listed in no particular order; sorting lets tests compare the result with
        // a fixed vector.
        std::sort(found.begin(), found.end());
        return found;
    }
    // Goes by name alone, so a folder named like a temporary is listed too; the last test counts
    // on that.
    std::vector<std::string> temporaries(const fs::path& where = {}) const {
        std::vector<std::string> found = names(where);
        std::erase_if(found, [](const std::string& name) { return !looksLikeTemporary(name); });
        return found;
    }

    fs::path folder;
};

TEST(PictureFileNames, TheNumberGoesBeforeTheExtensionOfTheFileName) {
    struct Case {
        const char* name;
        int attempt;
        const char* expected;
    };
    // Attempt 1 leaves the name as it is. Only the last dot of the last path part starts an
    // extension: "b.tar.gz" splits before ".gz", the dot in "a.d/notes" belongs to the folder, and
    // the leading dot of ".png" starts no extension, so the number goes at the end.
    const Case cases[] = {
        {"a/Quillo 2026-12-21 14-05-09.png", 1, "a/Quillo 2026-12-21 14-05-09.png"},
        {"a/Quillo 2026-12-21 14-05-09.png", 2, "a/Quillo 2026-12-21 14-05-09 (2).png"},
        {"x.png", 100, "x (100).png"},
        {"a.d/notes", 3, "a.d/notes (3)"},
        {"a/.png", 2, "a/.png (2)"},
        {"a/b.tar.gz", 2, "a/b.tar (2).gz"},
#ifdef _WIN32
        {"C:\\p.d\\notes", 2, "C:\\p.d\\notes (2)"},
#endif
    };
    for (const Case& c : cases)
        EXPECT_EQ(kitNumberedFileName(c.name, c.attempt), c.expected) << c.name << " " << c.attempt;
}

TEST_F(PictureFileTest, ANameTakenBeforeTheMoveIsKeptAndThePictureTakesTheNextOne) {
    struct Case {
        const char* what;
        std::vector<std::string> filesThere;  // made between the writing and the move
        bool folderThere;                     // a folder named x.png made then too
        const char* expected;
    };
    const Case cases[] = {
        {"nothing there", {}, false, "x.png"},
        {"the name", {"x.png"}, false, "x (2).png"},
        {"the first three", {"x.png", "x (2).png", "x (3).png"}, false, "x (4).png"},
        {"a folder of the name", {}, true, "x (2).png"},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own folder, so files left by one row cannot take names or change the
        // counts in the next.
        const fs::path where = folder / std::to_string(++row);
        fs::create_directory(where);
        const std::string picture = "picture " + std::to_string(row);
        PictureFile file((where / "x.png").string());
        ASSERT_FALSE(file.failed()) << file.why();
        ASSERT_TRUE(file.write(picture.data(), picture.size()));
        // Written but not finished: only the temporary, which no viewer takes for a picture.
        ASSERT_EQ(names(where), temporaries(where));
        // Together with the check above, this means the folder holds exactly one entry and that it
        // is the temporary.
        ASSERT_EQ(temporaries(where).size(), 1u);
        // The names are taken only after the picture is written, so a free name picked at
        // construction would be out of date by now; finish has to find out for itself.
        for (const std::string& name : c.filesThere) writeFile(where / name, "someone else's");
        if (c.folderThere) fs::create_directory(where / "x.png");

        EXPECT_EQ(file.finish(), (where / c.expected).string());
        EXPECT_EQ(testsupport::readWholeFile(where / c.expected), picture);
        for (const std::string& name : c.filesThere)
            EXPECT_EQ(testsupport::readWholeFile(where / name), "someone else's") << name;
        // What was there before plus the one picture: "the first three" gives 3 + 0 + 1 = 4, and
        // the folder row gives 0 + 1 + 1 = 2.
        EXPECT_EQ(names(where).size(), c.filesThere.size() + (c.folderThere ? 1 : 0) + 1);
        EXPECT_TRUE(temporaries(where).empty());
    }
}

TEST_F(PictureFileTest, EveryNameTakenFailsWithFileExistsAndLeavesNoTemporary) {
    // Fills each name finish may try, from x.png for attempt 1 up to the last number allowed.
    for (int attempt = 1; attempt <= kitPictureNameAttempts; ++attempt)
        writeFile(kitNumberedFileName(in("x.png"), attempt), "taken");
    PictureFile file(in("x.png"));
    ASSERT_TRUE(file.write("picture", 7));
    EXPECT_EQ(file.finish(), "");
    EXPECT_EQ(file.why(), "File exists");
    // The count is the same as before the save, so no picture went in under some further number.
    EXPECT_EQ(names().size(), std::size_t(kitPictureNameAttempts));
    EXPECT_TRUE(temporaries().empty());
    EXPECT_EQ(testsupport::readWholeFile(in("x (100).png")), "taken");
}

TEST_F(PictureFileTest, AnUnfinishedOrImpossibleSaveLeavesNothing) {
    {
        // A save that ends before it is finished.
        PictureFile abandoned(in("abandoned.png"));
        ASSERT_FALSE(abandoned.failed()) << abandoned.why();
        ASSERT_TRUE(abandoned.write("half a pict", 11));
    }
    // The block above ended without a call to finish, so the destructor had to remove the
    // temporary.
    EXPECT_TRUE(names().empty());

    // The folder "missing" does not exist, so the failure comes at construction. The object must
    // still take write and finish calls and answer them with false and an empty name.
    PictureFile nowhere(in("missing/x.png"));
    EXPECT_TRUE(nowhere.failed());
    EXPECT_FALSE(nowhere.why().empty());
    EXPECT_FALSE(nowhere.write("picture", 7));
    EXPECT_EQ(nowhere.finish(), "");
    EXPECT_TRUE(names().empty());
}

TEST_F(PictureFileTest, AWriteTheSystemRefusesLeavesNeitherTheNameNorATemporary) {
#ifdef _WIN32
    GTEST_SKIP() << "no way to make a write fail on Windows here";
#else
    // A write the system refuses half-way: files may grow to 64 bytes, less than any PNG.
    const HDC image = txCreateCompatibleDC(200, 100);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    // Only the soft limit is lowered. An ordinary process may raise that again up to the hard
    // limit, but could not undo a lowered hard limit.
    small.rlim_cur = 64;
    // By default SIGXFSZ ends the process. Once it is ignored, the write fails with EFBIG instead,
    // whose text is the "File too large" expected below.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string why;
    const bool saved = txSaveImage(image, in("big.png").c_str(), &why);
    // The limit holds for the whole process, so it is lifted before any check can report or leave
    // the test.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(why, "File too large");
    EXPECT_TRUE(names().empty());
    // Without the limit the same save goes through.
    std::string savedAs;
    EXPECT_TRUE(txSaveImage(image, in("big.png").c_str(), &why, &savedAs)) << why;
    EXPECT_EQ(savedAs, in("big.png"));
    EXPECT_EQ(testsupport::pngFacts(testsupport::readWholeFile(savedAs)).fault, "");
    txDeleteDC(image);
#endif
}

TEST_F(PictureFileTest, TxSaveImageNeverWritesOverAndSaysWhereItSaved) {
    const HDC image = txCreateCompatibleDC(120, 70);
    ASSERT_NE(image, nullptr);
    txSetColor(RGB(255, 0, 0));
    txSetFillColor(RGB(0, 0, 255));
    // txRectangle takes no image, so the drawing goes by way of txDC(): the image is copied there,
    // the rectangle is drawn over it, and the same 120 x 70 block is copied back.
    txBitBlt(txDC(), 0, 0, 120, 70, image);
    txRectangle(10, 10, 60, 40);
    txBitBlt(image, 0, 0, 120, 70, txDC());

    std::string first, second, why;
    ASSERT_TRUE(txSaveImage(image, in("x.png").c_str(), &why, &first)) << why;
    // Read before the second save, so the comparison below shows whether that save touched the
    // first file.
    const std::string firstBytes = testsupport::readWholeFile(first);
    ASSERT_TRUE(txSaveImage(image, in("x.png").c_str(), &why, &second)) << why;
    txDeleteDC(image);
    EXPECT_EQ(first, in("x.png"));
    EXPECT_EQ(second, in("x (2).png"));
    EXPECT_EQ(testsupport::readWholeFile(first), firstBytes);
    for (const std::string& saved : {first, second}) {
        const testsupport::PngFacts png = testsupport::pngFacts(testsupport::readWholeFile(saved));
        EXPECT_EQ(png.fault, "") << saved;
        EXPECT_EQ(png.width, 120u);
        EXPECT_EQ(png.height, 70u);
    }
    // The numbered name sorts first because a space comes before a dot.
    EXPECT_EQ(names(), (std::vector<std::string>{"x (2).png", "x.png"}));
}

TEST_F(PictureFileTest, ASaveRemovesTemporariesNobodyHoldsAndKeepsOneBeingWritten) {
    // A save half-way through, as another running copy's would be.
    const std::string firstHalf = "the first half, ";
    const std::string secondHalf = "the second half";
    // This object stays open until the end of the test, which is what marks its temporary as held
    // while the next save clears up.
    PictureFile live(in("live.png"));
    ASSERT_FALSE(live.failed()) << live.why();
    ASSERT_TRUE(live.write(firstHalf.data(), firstHalf.size()));
    // What a killed save leaves: a temporary nobody holds.
    const std::string leftover = ".Quillo-4242-00000000deadbeef.partial";
    // writeFile closes its stream before it returns, so nothing holds this file afterwards.
    writeFile(folder / leftover, "\x89PNG\r\n\x1a\n");
    // Names close to a temporary's that are not one, and a folder named as one.
    const std::vector<std::string> others = {"Quillo-1-2.partial", ".Quillo-1-2.png",
                                             ".Quillo-1-2.partial.png", ".other.partial",
                                             ".Quillo-3-4.partial"};
    // The last name is left out here because it is made as a folder below.
    for (std::size_t i = 0; i + 1 < others.size(); ++i) writeFile(folder / others[i], "other");
    fs::create_directory(folder / others.back());
    writeFile(folder / others.back() / "inside", "other");

    PictureFile next(in("next.png"));
    ASSERT_FALSE(next.failed()) << next.why();
    // Nothing has been written to the new save yet, so the clearing up belongs to construction and
    // not to finish.
    EXPECT_FALSE(fs::exists(folder / leftover));
    EXPECT_TRUE(fs::exists(live.temporaryPath()));
    for (const std::string& other : others) EXPECT_TRUE(fs::exists(folder / other)) << other;
    ASSERT_TRUE(next.write("next", 4));
    EXPECT_EQ(next.finish(), in("next.png"));

    // The held save goes on after another one has started and finished in the same folder; its
    // content must join both halves without a gap.
    ASSERT_TRUE(live.write(secondHalf.data(), secondHalf.size()));
    EXPECT_EQ(live.finish(), in("live.png"));
    EXPECT_EQ(testsupport::readWholeFile(in("live.png")), firstHalf + secondHalf);
    EXPECT_EQ(temporaries(), std::vector<std::string>{others.back()});  // the folder
}

}  // namespace

// Pictures: every depth and compression the loader takes gives the right pixels, and a header
// that claims more than the kit can hold, or more than the file holds, is refused before
// anything is allocated for it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/files/bmp_header.h"
#include "kit/raster/image.h"
#include "kit/tx.h"
#include "support/bmp_builder.h"

namespace {

using bmptest::Bytes;
using bmptest::Picture;

// Builds BMP files in memory and feeds them to checkBmpHeader, which judges the header against a
// file size, and to txLoadImage by way of a temporary file. Good pictures must pass both and match
// pixel for pixel, while bad ones must be refused by both. The last test probes the exact limits,
// mostly with headers alone, so that large sizes need no large files. Most pictures are 3 x 2,
// small enough to work out by hand.
constexpr COLORREF kBlack = 0x000000;
// COLORREF keeps red in the low byte, the reverse of the palette entries below.
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kWhite = 0xFFFFFF;

// Palette entries as the file stores them (0x00RRGGBB).
constexpr std::uint32_t kFileRed = 0xFF0000;
// Green is the middle byte in both orders, so this equals kGreen, while red differs.
constexpr std::uint32_t kFileGreen = 0x00FF00;

// The process id in the name keeps test programs running side by side from using the same file.
// The result is null when the loader refuses the picture, and otherwise the caller deletes it.
HDC loadBytes(const Bytes& bytes) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("quillo_picture_" + std::to_string(getpid()) + ".bmp");
    {
        // The inner block closes the stream, so all the bytes are in the file before the loader
        // opens it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    HDC image = txLoadImage(path.string().c_str());
    std::filesystem::remove(path);
    return image;
}

struct GoodPicture {
    const char* name;
    Picture picture;
    std::vector<COLORREF> expected;  // 3 x 2, top row first
};

// Index 0 is black, 1 red and 2 green. Callers that need another count, height or header size
// change the returned picture.
Picture indexed(std::uint16_t bits, std::uint32_t compression, Bytes pixels) {
    Picture p;
    p.width = 3;
    p.height = 2;
    p.bits = bits;
    p.compression = compression;
    p.colorsUsed = 3;
    p.palette = {0x000000, kFileRed, kFileGreen};
    p.pixels = std::move(pixels);
    return p;
}

Picture direct(std::uint16_t bits, std::uint32_t compression, Bytes pixels,
               std::vector<std::uint32_t> masks = {}) {
    Picture p;
    p.width = 3;
    p.height = 2;
    p.bits = bits;
    p.compression = compression;
    p.masks = std::move(masks);
    p.pixels = std::move(pixels);
    return p;
}

std::vector<GoodPicture> goodPictures() {
    // Rows are stored bottom row first. Top row: red, black, red / red, green, black / ...
    std::vector<GoodPicture> all;
    // Rows are padded to four bytes. 0x40 is 010 in its top three bits, giving black, red, black
    // for the bottom row; 0xA0 is 101, giving red, black, red for the top one.
    all.push_back({"1 bit",
                   indexed(1, 0, {0x40, 0, 0, 0, 0xA0, 0, 0, 0}),
                   {kRed, kBlack, kRed, kBlack, kRed, kBlack}});
    all.back().picture.colorsUsed = 2;
    all.back().picture.palette = {0x000000, kFileRed};
    // The high half of a byte is the left pixel: 0x21, 0x10 reads 2, 1, 1, so the bottom row is
    // green, red, red.
    all.push_back({"4 bits",
                   indexed(4, 0, {0x21, 0x10, 0, 0, 0x12, 0x00, 0, 0}),
                   {kRed, kGreen, kBlack, kGreen, kRed, kRed}});
    all.push_back({"8 bits",
                   indexed(8, 0, {2, 0, 1, 0, 1, 2, 0, 0}),
                   {kRed, kGreen, kBlack, kGreen, kBlack, kRed}});
    // Pairs of count and index: 3, 2 is three green pixels, 0, 0 ends the row, 2, 1 and 1, 2 give
    // red, red, green, and 0, 1 ends the picture.
    all.push_back({"RLE8",
                   indexed(8, 1, {3, 2, 0, 0, 2, 1, 1, 2, 0, 1}),
                   {kRed, kRed, kGreen, kGreen, kGreen, kGreen}});
    // As in RLE8, but a byte holds two indexes: 1, 0x20 draws one pixel and takes the high half,
    // 2.
    all.push_back({"RLE4",
                   indexed(4, 2, {3, 0x22, 0, 0, 2, 0x11, 1, 0x20, 0, 1}),
                   {kRed, kRed, kGreen, kGreen, kGreen, kGreen}});
    // 5-5-5: red 0x7C00, green 0x03E0, blue 0x001F, white 0x7FFF.
    all.push_back(
        {"16 bits",
         direct(16, 0, {0x1F, 0, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0, 0}),
         {kRed, kGreen, kBlue, kBlue, kWhite, kBlack}});
    // 5-6-5 by bit fields: red 0xF800, green 0x07E0, blue 0x001F.
    all.push_back(
        {"16 bits, bit fields",
         direct(16, 3, {0xFF, 0xFF, 0, 0, 0, 0xF8, 0, 0, 0, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0, 0},
                {0xF800, 0x07E0, 0x001F}),
         // SDL widens six bits of green to 0xFE.
         {kRed, 0x00FE00, kBlue, 0xFFFEFF, kBlack, kRed}});
    // Pixels are stored blue, green, red, so 0, 0, 255 is red. Three of them take 9 bytes, and 3
    // bytes of padding make 12.
    all.push_back({"24 bits, top-down",
                   direct(24, 0, {0,   0,   255, 0, 255, 0, 255, 0, 0,   0, 0, 0,
                                  255, 255, 255, 0, 0,   0, 0,   0, 255, 0, 0, 0}),
                   {kRed, kGreen, kBlue, kWhite, kBlack, kRed}});
    // A negative height means the top row is stored first, so the expected pixels follow the order
    // of the file. The loaded image still has height 2.
    all.back().picture.height = -2;
    // The fourth byte of a 32-bit pixel must not blend the picture into the black image.
    all.push_back({"32 bits",
                   direct(32, 0, {255, 0, 0,   0x80, 0, 0,   0, 0x80, 0,   0, 255, 0x80,
                                  0,   0, 255, 0x10, 0, 255, 0, 0x10, 255, 0, 0,   0x10}),
                   {kRed, kGreen, kBlue, kBlue, kBlack, kRed}});
    all.push_back({"24 bits, 124-byte header", direct(24, 0, bmptest::rows(2, 9, 255)),
                   std::vector<COLORREF>(6, kWhite)});
    all.back().picture.infoSize = 124;
    all.push_back({"8 bits, core header",
                   indexed(8, 0, {2, 0, 1, 0, 1, 2, 0, 0}),
                   {kRed, kGreen, kBlack, kGreen, kBlack, kRed}});
    all.back().picture.infoSize = 12;
    all.back().picture.palette.resize(256);  // the core header has no count: a full palette
    return all;
}

TEST(PictureLoad, EveryDepthAndCompressionGivesItsPixels) {
    for (const GoodPicture& good : goodPictures()) {
        SCOPED_TRACE(good.name);
        const Bytes bytes = bmptest::build(good.picture);
        // Checked before loading, so a refused header is told apart from a failure later in the
        // loader.
        ASSERT_TRUE(checkBmpHeader(bytes.data(), bytes.size(), bytes.size()).has_value());
        HDC image = loadBytes(bytes);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, 3);
        EXPECT_EQ(image->height, 2);
        // Compares whole values, so a fourth byte left in the top of a pixel would fail here as
        // well.
        EXPECT_EQ(image->pixels, good.expected);
        txDeleteDC(image);
    }
}

struct BadPicture {
    const char* name;
    Bytes bytes;
};

// Works on its own copy, so the caller's picture stays whole. The count must not exceed the size,
// or the subtraction would wrap round.
Bytes withoutLast(Bytes bytes, std::size_t count) {
    bytes.resize(bytes.size() - count);
    return bytes;
}

std::vector<BadPicture> badPictures() {
    std::vector<BadPicture> all;
    all.push_back({"empty", {}});
    all.push_back({"only the signature", {'B', 'M'}});
    // 64 bytes are enough for both headers of 14 and 40 bytes, so it is the signature that fails.
    all.push_back({"no BMP", Bytes(64, 'x')});
    // The absurd headers of the field reports.
    all.push_back({"16384 x 16384 at 32 bits, 54 bytes", bmptest::absurdHeader(16384, 16384, 32)});
    all.push_back({"30000 x 30000", bmptest::absurdHeader(30000, 30000, 24)});
    // Width times height is 2^44 + 2^26, which cut to 32 bits leaves only 67108864; the size has
    // to be worked out in a wider type.
    all.push_back({"262144 x 67109120 at 16 bits", bmptest::absurdHeader(262144, 67109120, 16)});
    // The length of run-length data does not follow from width and height, so a short file proves
    // nothing here and the bound on the size must refuse it.
    all.push_back({"RLE8 of 16384 x 16384 in a few bytes", bmptest::rle8Tiny(16384, 16384)});
    // INT_MIN has no positive counterpart in 32 bits, so it cannot be turned round like the height
    // of other top-down pictures.
    all.push_back({"height INT_MIN", bmptest::absurdHeader(4, INT_MIN, 24)});
    all.push_back({"width 0", bmptest::absurdHeader(0, 4, 24)});
    all.push_back({"negative width", bmptest::absurdHeader(-4, 4, 24)});
    // Just past the kit's bounds, with every byte present (a single row or a header only: the
    // bound is what refuses them).
    Picture wide = direct(8, 0, bmptest::rows(1, 4097, 0));
    wide.width = 4097;
    wide.height = 1;
    wide.palette = {0};
    wide.colorsUsed = 1;
    all.push_back({"4097 pixels wide", bmptest::build(wide)});
    // Each side is under 4096, but the product is 4198401, just above the 4194304 pixels of the
    // 2048 x 2048 picture accepted below.
    all.push_back({"2049 x 2049 in a few bytes", bmptest::rle8Tiny(2049, 2049)});
    // Cut short.
    const Bytes good = bmptest::build(direct(24, 0, bmptest::rows(2, 9, 7)));
    // Twelve bytes are one stored row, 9 of pixels and 3 of padding.
    all.push_back({"missing a row", withoutLast(good, 12)});
    all.push_back({"cut in the header", withoutLast(good, good.size() - 30)});
    Picture rle = indexed(8, 1, {3, 2, 0, 0, 2, 1, 1, 2, 0, 1});
    // The data is 10 bytes long, so a claim of 400 runs past the end of the file.
    rle.sizeImage = 400;
    all.push_back({"RLE8 shorter than its compressed size", bmptest::build(rle)});
    // Bad palettes and depths.
    Picture tooMany = indexed(8, 0, bmptest::rows(2, 3, 0));
    tooMany.colorsUsed = 300;
    all.push_back({"palette of 300 at 8 bits", bmptest::build(tooMany)});
    Picture fourBig = indexed(4, 0, bmptest::rows(2, 2, 0));
    fourBig.colorsUsed = 17;
    all.push_back({"palette of 17 at 4 bits", bmptest::build(fourBig)});
    Picture paletteCut = indexed(8, 0, bmptest::rows(2, 3, 0));
    // 256 entries are allowed at 8 bits, so only the length of the file can show that they are not
    // all there.
    paletteCut.colorsUsed = 256;
    all.push_back({"palette past the end of the file", bmptest::build(paletteCut)});
    all.push_back({"7 bits", bmptest::build(direct(7, 0, bmptest::rows(2, 3, 0)))});
    all.push_back({"RLE8 at 24 bits", bmptest::build(direct(24, 1, {0, 1}))});
    all.push_back({"JPEG inside", bmptest::build(direct(24, 4, bmptest::rows(2, 9, 0)))});
    Picture topDownRle = indexed(8, 1, {3, 2, 0, 0, 3, 1, 0, 1});
    // The format allows run-length data only with the bottom row first, so the negative height
    // alone makes this picture bad.
    topDownRle.height = -2;
    all.push_back({"top-down RLE8", bmptest::build(topDownRle)});
    Bytes unknownHeader = good;
    // The info header follows the 14-byte file header and begins with its own size, so this turns
    // the size into 41.
    unknownHeader[14] = 41;
    all.push_back({"41-byte info header", unknownHeader});
    Bytes twoPlanes = good;
    twoPlanes[26] = 2;
    all.push_back({"two planes", twoPlanes});
    Bytes offsetPastEnd = good;
    // Bytes 10 to 13 hold the offset of the pixels, lowest byte first, so these two make it at
    // least 0xFFF0, or 65520.
    offsetPastEnd[10] = 0xF0;
    offsetPastEnd[11] = 0xFF;
    all.push_back({"pixels past the end", offsetPastEnd});
    return all;
}

TEST(PictureLoad, HeadersBeyondTheKitOrTheFileAreRefused) {
    for (const BadPicture& bad : badPictures()) {
        SCOPED_TRACE(bad.name);
        EXPECT_FALSE(
            checkBmpHeader(bad.bytes.data(), bad.bytes.size(), bad.bytes.size()).has_value());
        // The loader is asked as well, so it cannot pass by skipping the header check.
        EXPECT_EQ(loadBytes(bad.bytes), nullptr);
    }
}

TEST(PictureLoad, TheBoundsThemselvesAreAccepted) {
    // Headers only, checked against the file size their pixels would need.
    struct Edge {
        std::int32_t width, height;
        std::uint16_t bits;
    };
    // These lie on the limits: 4096 for one side, and 4194304 pixels in all, reached by both 2048
    // x 2048 and 4096 x 1024.
    for (const Edge& edge :
         {Edge{4096, 1, 24}, Edge{1, 4096, 24}, Edge{2048, 2048, 32}, Edge{4096, 1024, 16}}) {
        SCOPED_TRACE(std::to_string(edge.width) + " x " + std::to_string(edge.height));
        const Bytes head = bmptest::absurdHeader(edge.width, edge.height, edge.bits);
        // Rounds the bits of a row up to whole 32-bit units: one pixel at 24 bits gives 55 / 32 =
        // 1 unit, or 4 bytes.
        const std::uint64_t rowBytes = (std::uint64_t(edge.width) * edge.bits + 31) / 32 * 4;
        const std::uint64_t needed = 54 + rowBytes * std::uint64_t(edge.height);
        // The second argument is the number of bytes at hand and the third the size of the whole
        // file, so no pixels need to exist.
        const auto layout = checkBmpHeader(head.data(), head.size(), needed);
        ASSERT_TRUE(layout.has_value());
        EXPECT_EQ(layout->width, edge.width);
        EXPECT_EQ(layout->height, edge.height);
        // One byte fewer than the last row's pixels is too short (its padding may be missing).
        const std::uint64_t lastRowPadding =
            rowBytes - (std::uint64_t(edge.width) * edge.bits + 7) / 8;
        // For 1 x 4096 at 24 bits a row has 3 bytes of pixels and 1 of padding. The full size is
        // 54 + 4 * 4096 = 16438, so 16437 passes and 16436 does not. The other three sizes have no
        // padding.
        EXPECT_TRUE(checkBmpHeader(head.data(), head.size(), needed - lastRowPadding).has_value());
        EXPECT_FALSE(
            checkBmpHeader(head.data(), head.size(), needed - lastRowPadding - 1).has_value());
    }
    // The largest picture loads whole.
    Picture largest = direct(8, 0, bmptest::rows(2048, 2048, 1));
    largest.width = 2048;
    largest.height = 2048;
    largest.colorsUsed = 2;
    largest.palette = {0x000000, kFileGreen};
    HDC image = loadBytes(bmptest::build(largest));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixels.size(), 2048u * 2048u);
    // The last pixel of the last row shows that the picture was filled to its far corner.
    EXPECT_EQ(image->row(2047)[2047], kGreen);
    txDeleteDC(image);
}

}  // namespace

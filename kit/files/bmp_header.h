// The header of a BMP file, read and checked before any pixel memory is given to it, so that a
// file cannot make the loader allocate what its header claims rather than what it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// The largest picture the kit loads: no side above 4096 pixels and no more than 2048 x 2048
// pixels in all (16 MiB as the kit holds it, 4 bytes a pixel). The canvas is 800 x 600; the
// splash shows 800 x 550 of its picture and the pointer is 11 x 11.
inline constexpr int kMaxPictureSide = 4096;
inline constexpr long long kMaxPicturePixels = 2048LL * 2048LL;

// Bytes enough to hold every header the check reads: the 14-byte file header, the largest
// info header (124) and the three colour masks that may follow a 40-byte one.
inline constexpr std::size_t kBmpHeaderBytes = 14 + 124 + 12;

enum class BmpCompression : std::uint32_t { None = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

// What the checked header says.
struct BmpLayout {
    int width = 0;
    int height = 0;        // rows, always positive
    bool topDown = false;  // rows stored top first (a negative height in the file)
    int bitsPerPixel = 0;
    BmpCompression compression = BmpCompression::None;
    int paletteEntries = 0;  // 0 above 8 bits per pixel
};

// Checks a BMP header. `head` holds the first `headLength` bytes of the file (at most
// kBmpHeaderBytes are looked at) and `fileSize` is the whole file's length. Accepts only what
// the loader can read and the kit can hold:
//   - "BM", an info header of 12, 40, 52, 56, 108 or 124 bytes, one plane;
//   - 1, 4, 8, 16, 24 or 32 bits per pixel, uncompressed; RLE8 at 8 and RLE4 at 4 bits
//     (bottom-up only); bit fields at 16 and 32 bits;
//   - width and height from 1 to kMaxPictureSide, and at most kMaxPicturePixels in all;
//   - a palette of no more entries than the depth allows, and the palette, the masks and the
//     pixel data within the file: an uncompressed file must hold every row (the last one's
//     padding may be missing), a compressed one the compressed size its header gives and at
//     least the two bytes of an end mark.
// nullopt for anything else. Reads no byte past head + headLength.
std::optional<BmpLayout> checkBmpHeader(const unsigned char* head, std::size_t headLength,
                                        std::uint64_t fileSize);

/*
 * Decides from a BMP file's first bytes and its total length whether the picture may be loaded,
 * and gives its layout if so. Fields are read through a bounds-checked view, where a missing field
 * ends in rejection. The checks build on one another: the header's size selects the field
 * positions, the depth and dimensions are then limited, and only those limited values go into the
 * sums that compare palette and pixel data with the file's length.
 */
#include "kit/files/bmp_header.h"

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCoreHeaderBytes = 12;
constexpr std::uint32_t kInfoHeaderBytes = 40;

// Little-endian fields; a field that lies past the bytes given reads as absent.
struct HeaderBytes {
    const unsigned char* bytes;
    std::size_t length;

    std::optional<std::uint32_t> u16(std::size_t at) const {
        if (at + 2 > length) return std::nullopt;
        return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8;
    }
    std::optional<std::uint32_t> u32(std::size_t at) const {
        if (at + 4 > length) return std::nullopt;
        return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
               std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
    }
    // Goes through u32 for the bounds check; stored bytes FE FF FF FF give -2, which as a height
    // means two rows, top first.
    std::optional<std::int32_t> i32(std::size_t at) const {
        const auto value = u32(at);
        if (!value) return std::nullopt;
        return std::int32_t(*value);  // two's complement, as the file stores it
    }
};

bool knownInfoHeaderSize(std::uint32_t size) {
    return size == kCoreHeaderBytes || size == 40 || size == 52 || size == 56 || size == 108 ||
           size == 124;
}

// An uncompressed depth such as 2 or 0 is refused here, so later code can rely on bitsPerPixel
// being one of the listed values.
bool depthFitsCompression(int bits, BmpCompression compression) {
    switch (compression) {
        case BmpCompression::None:
            return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
        case BmpCompression::Rle8: return bits == 8;
        case BmpCompression::Rle4: return bits == 4;
        case BmpCompression::BitFields: return bits == 16 || bits == 32;
    }
    return false;
}

}  // namespace

std::optional<BmpLayout> checkBmpHeader(const unsigned char* head, std::size_t headLength,
                                        std::uint64_t fileSize) {
    if (head == nullptr) return std::nullopt;
    // A buffer longer than the stated file counts only up to the file's end, so leftover bytes are
    // not taken for header fields.
    if (headLength > fileSize) headLength = std::size_t(fileSize);
    const HeaderBytes in{head, headLength < kBmpHeaderBytes ? headLength : kBmpHeaderBytes};
    if (in.length < 2 || head[0] != 'B' || head[1] != 'M') return std::nullopt;

    const auto pixelOffset = in.u32(10);
    const auto infoSize = in.u32(kFileHeaderBytes);
    if (!pixelOffset || !infoSize || !knownInfoHeaderSize(*infoSize)) return std::nullopt;
    const std::size_t info = kFileHeaderBytes;

    std::int64_t width = 0;
    std::int64_t height = 0;
    std::optional<std::uint32_t> planes;
    std::optional<std::uint32_t> bits;
    std::uint32_t compressionCode = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t colorsUsed = 0;
    // The 12-byte header stores its sizes as unsigned 16-bit values and has no compression or
    // colour count. Those stay 0, which means uncompressed, bottom-up and a full palette.
    if (*infoSize == kCoreHeaderBytes) {
        const auto w = in.u16(info + 4);
        const auto h = in.u16(info + 6);
        planes = in.u16(info + 8);
        bits = in.u16(info + 10);
        if (!w || !h) return std::nullopt;
        width = *w;
        height = *h;
    } else {
        const auto w = in.i32(info + 4);
        const auto h = in.i32(info + 8);
        planes = in.u16(info + 12);
        bits = in.u16(info + 14);
        const auto compression = in.u32(info + 16);
        const auto sizeImage = in.u32(info + 20);
        const auto used = in.u32(info + 32);
        if (!w || !h || !compression || !sizeImage || !used) return std::nullopt;
        width = *w;
        height = *h;
        compressionCode = *compression;
        compressedSize = *sizeImage;
        colorsUsed = *used;
    }
    if (!planes || !bits || *planes != 1) return std::nullopt;
    // Must come before the cast below, so that the enum only ever holds one of its named values.
    if (compressionCode > std::uint32_t(BmpCompression::BitFields)) return std::nullopt;

    BmpLayout layout;
    layout.compression = BmpCompression(compressionCode);
    layout.bitsPerPixel = int(*bits);
    if (!depthFitsCompression(layout.bitsPerPixel, layout.compression)) return std::nullopt;

    // Sizes as 64-bit magnitudes, so neither INT_MIN nor a product can overflow.
    layout.topDown = height < 0;
    if (layout.topDown) height = -height;
    // Both limits matter: 4096 x 1024 is exactly 4194304 pixels and passes, while 4096 x 4096 has
    // allowed sides but too many pixels.
    if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide ||
        width * height > kMaxPicturePixels) {
        return std::nullopt;
    }
    layout.width = int(width);
    layout.height = int(height);
    const bool compressed =
        layout.compression == BmpCompression::Rle8 || layout.compression == BmpCompression::Rle4;
    if (compressed && layout.topDown) return std::nullopt;

    // What precedes the pixels: the info header, the masks of a 40-byte header with bit
    // fields, the palette.
    std::uint64_t tablesEnd = kFileHeaderBytes + std::uint64_t(*infoSize);
    // Three masks of 4 bytes follow the 40-byte header; the larger headers already count them in
    // their own size.
    if (layout.compression == BmpCompression::BitFields && *infoSize == kInfoHeaderBytes) {
        tablesEnd += 12;
    }
    // A colour count of 0 stands for the full palette: at 4 bits that is 16 entries of 4 bytes, so
    // with a 40-byte header the tables end at 14 + 40 + 64 = 118. Above 8 bits the count is
    // ignored.
    if (layout.bitsPerPixel <= 8) {
        const std::uint32_t most = 1u << layout.bitsPerPixel;
        if (colorsUsed > most) return std::nullopt;
        layout.paletteEntries = int(colorsUsed == 0 ? most : colorsUsed);
        const std::uint64_t entryBytes = *infoSize == kCoreHeaderBytes ? 3 : 4;
        tablesEnd += entryBytes * std::uint64_t(layout.paletteEntries);
    }
    if (tablesEnd > fileSize) return std::nullopt;
    // An offset strictly below fileSize keeps the subtraction that follows from wrapping around.
    if (*pixelOffset < kFileHeaderBytes + *infoSize || *pixelOffset >= fileSize) {
        return std::nullopt;
    }

    const std::uint64_t pixelBytes = fileSize - *pixelOffset;
    if (compressed) {
        // The header's compressed size may be 0, which passes the second test, so the two-byte
        // minimum is checked separately.
        if (pixelBytes < 2 || pixelBytes < compressedSize) return std::nullopt;
    } else {
        // Rows are padded to 4 bytes, except that the last may stop at its final pixel. For 3 x 2
        // pixels at 24 bits, a row has 72 bits, so 12 bytes padded and 9 bare, and the file must
        // hold 12 + 9 = 21 pixel bytes.
        const std::uint64_t rowBits =
            std::uint64_t(layout.width) * std::uint64_t(layout.bitsPerPixel);
        const std::uint64_t paddedRow = (rowBits + 31) / 32 * 4;
        const std::uint64_t lastRow = (rowBits + 7) / 8;
        if (pixelBytes < paddedRow * std::uint64_t(layout.height - 1) + lastRow) {
            return std::nullopt;
        }
    }
    return layout;
}

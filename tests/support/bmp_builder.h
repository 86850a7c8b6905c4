// Builds BMP files byte by byte for tests: good pictures of each depth and compression the
// loader takes, and bad ones (absurd sizes, cut short, bad palettes), without any library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bmptest {

using Bytes = std::vector<unsigned char>;

inline void put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}
inline void put32(Bytes& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

struct Picture {
    std::int32_t width = 1;
    std::int32_t height = 1;  // negative: top-down rows
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;  // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
    std::uint32_t infoSize = 40;    // 12 gives the old core header
    std::uint32_t colorsUsed = 0;
    std::uint32_t sizeImage = 0;
    std::vector<std::uint32_t> palette;  // 0x00RRGGBB entries, written as B, G, R(, 0)
    std::vector<std::uint32_t> masks;    // bit fields after a 40-byte header: R, G, B
    Bytes pixels;                        // the pixel data exactly as stored
};

// The file: file header, info header, masks, palette, pixels. The pixel offset and the file
// size fields are those of the bytes written.
inline Bytes build(const Picture& p) {
    Bytes info;
    if (p.infoSize == 12) {
        put16(info, std::uint32_t(p.width));
        put16(info, std::uint32_t(p.height));
        put16(info, 1);
        put16(info, p.bits);
    } else {
        put32(info, std::uint32_t(p.width));
        put32(info, std::uint32_t(p.height));
        put16(info, 1);
        put16(info, p.bits);
        put32(info, p.compression);
        put32(info, p.sizeImage);
        put32(info, 2835);
        put32(info, 2835);
        put32(info, p.colorsUsed);
        put32(info, 0);
        // Later header versions: masks, colour space and the rest, left zero.
        while (info.size() + 4 < p.infoSize) info.push_back(0);
    }
    Bytes tables;
    for (std::uint32_t mask : p.masks) put32(tables, mask);
    for (std::uint32_t entry : p.palette) {
        tables.push_back(static_cast<unsigned char>(entry));
        tables.push_back(static_cast<unsigned char>(entry >> 8));
        tables.push_back(static_cast<unsigned char>(entry >> 16));
        if (p.infoSize != 12) tables.push_back(0);
    }
    const std::uint32_t offset = std::uint32_t(14 + 4 + info.size() + tables.size());
    Bytes out{'B', 'M'};
    put32(out, std::uint32_t(offset + p.pixels.size()));
    put32(out, 0);
    put32(out, offset);
    put32(out, p.infoSize);
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), tables.begin(), tables.end());
    out.insert(out.end(), p.pixels.begin(), p.pixels.end());
    return out;
}

// Uncompressed rows of `rowBytes` meaningful bytes each, padded to four, all `fill`.
inline Bytes rows(int height, int rowBytes, unsigned char fill) {
    const int padded = (rowBytes + 3) / 4 * 4;
    Bytes out;
    for (int y = 0; y < height; ++y) {
        out.insert(out.end(), std::size_t(rowBytes), fill);
        out.insert(out.end(), std::size_t(padded - rowBytes), 0);
    }
    return out;
}

// A header that claims width x height at `bits` and holds no pixels at all: 54 bytes.
inline Bytes absurdHeader(std::int32_t width, std::int32_t height, std::uint16_t bits) {
    Picture p;
    p.width = width;
    p.height = height;
    p.bits = bits;
    return build(p);
}

// A valid RLE8 file of width x height that is short: each row is one run that repeats index 1
// over the row (at most 255 pixels a run), then an end of line; an end of bitmap closes it.
inline Bytes rle8Runs(int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    p.bits = 8;
    p.compression = 1;
    p.palette = {0x000000, 0xFF0000};
    for (int y = 0; y < height; ++y) {
        for (int left = width; left > 0; left -= 255) {
            p.pixels.push_back(static_cast<unsigned char>(left > 255 ? 255 : left));
            p.pixels.push_back(1);
        }
        p.pixels.push_back(0);
        p.pixels.push_back(y + 1 == height ? 1 : 0);
    }
    p.sizeImage = std::uint32_t(p.pixels.size());
    return build(p);
}

// A valid RLE8 file that claims width x height and holds one pixel and the end of bitmap, so
// a few dozen bytes stand for the whole picture.
inline Bytes rle8Tiny(std::int32_t width, std::int32_t height) {
    Picture p;
    p.width = width;
    p.height = height;
    p.bits = 8;
    p.compression = 1;
    p.palette = {0x000000, 0xFF0000};
    p.pixels = {1, 1, 0, 1};
    p.sizeImage = 4;
    return build(p);
}

}  // namespace bmptest

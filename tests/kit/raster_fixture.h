// Small helpers for the rasteriser's tests: images drawn as ASCII art.
#pragma once

#include <string>
#include <vector>

#include "kit/raster/image.h"

namespace rastertest {

constexpr COLORREF kPen = 0x0000FF;    // 'o'
constexpr COLORREF kBrush = 0x00FF00;  // '#'
constexpr COLORREF kPaper = 0x000000;  // '.'

// One string per row: '.' paper, 'o' pen, '#' brush, '?' anything else.
inline std::vector<std::string> art(const TxImage& image) {
    std::vector<std::string> rows;
    for (int y = 0; y < image.height; ++y) {
        std::string row;
        for (int x = 0; x < image.width; ++x) {
            const COLORREF c = image.row(y)[x];
            row += c == kPaper ? '.' : c == kPen ? 'o' : c == kBrush ? '#' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// How many pixels hold `color`.
inline int countOf(const TxImage& image, COLORREF color) {
    int n = 0;
    for (COLORREF c : image.pixels) {
        n += c == color ? 1 : 0;
    }
    return n;
}

}  // namespace rastertest

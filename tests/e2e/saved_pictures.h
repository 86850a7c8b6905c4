// The pictures a copy saved, as files in its pictures folder, read back through ImageMagick.
#pragma once

#include <cstdio>
#include <filesystem>
#include <vector>

#include "harness.h"
#include "support/fresh_folder.h"

namespace e2e {

// A PNG read back through ImageMagick; empty when it cannot be read.
inline Screenshot readPng(const std::filesystem::path& file) {
    const CommandResult size = runCommand({"identify", "-format", "%w %h", file.string()});
    int width = 0, height = 0;
    if (!size.ok() || std::sscanf(size.output.c_str(), "%d %d", &width, &height) != 2) return {};
    const CommandResult rgb =
        runCommand({"convert", file.string(), "-depth", "8", "rgb:-"}, {}, 30s);
    if (!rgb.ok() || rgb.output.size() != std::size_t(width) * std::size_t(height) * 3) return {};
    std::vector<Pixel> pixels;
    for (std::size_t i = 0; i < rgb.output.size(); i += 3)
        pixels.push_back(Pixel{std::uint8_t(rgb.output[i]), std::uint8_t(rgb.output[i + 1]),
                               std::uint8_t(rgb.output[i + 2])});
    return Screenshot(width, height, std::move(pixels));
}

// The rows and columns of a pane in a saved picture: below its heading, inside its border; the
// friend's pane starts at friendPaneLeft.
constexpr int paneTop = 40, paneBottom = 499, paneLeft = 1, paneRight = 399, friendPaneLeft = 400;

// Of one side's own pane in its saved picture, the pixels that differ from the other side's
// friend pane in its picture.
inline int panePixelsApart(const Screenshot& own, const Screenshot& mirrored) {
    int apart = 0;
    for (int y = paneTop; y < paneBottom; ++y)
        for (int x = paneLeft; x < paneRight; ++x)
            apart += own.pixel(x, y) != mirrored.pixel(friendPaneLeft + x, y);
    return apart;
}

}  // namespace e2e

// A font without its size: the widgets always draw their captions 15 pixels high.
#pragma once

#include <cstdint>

#include "widgets/bounded_text.h"

// A plain value: every widget and label keeps its own copy.
struct FontSpec {
    char faceName[100] = {};  // zero-terminated, at most 99 bytes
    std::int32_t weight = 0;  // 0 is the face's default weight
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    // Empty face name (the kit gives its fixed font), default weight, no flags.
    FontSpec() = default;
    // A face name longer than 99 bytes is cut to 99; null gives the empty name.
    FontSpec(const char* face, std::int32_t weight, bool italic, bool underline, bool strikeOut)
        : weight(weight), italic(italic), underline(underline), strikeOut(strikeOut) {
        copyBoundedText(faceName, face);
    }
};

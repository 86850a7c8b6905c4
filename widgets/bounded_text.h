// Copying text into the fixed character arrays of the widget records.
#pragma once

#include <cstddef>

// Copies src into dest, cut to N - 1 bytes so the terminating zero always fits; null src gives
// the empty text. Never writes past dest. A cut may fall inside a multi-byte character.
template <std::size_t N>
void copyBoundedText(char (&dest)[N], const char* src) {
    static_assert(N > 0);
    std::size_t length = 0;
    if (src != nullptr) {
        while (length < N - 1 && src[length] != '\0') {
            dest[length] = src[length];
            ++length;
        }
    }
    for (std::size_t i = length; i < N; ++i) dest[i] = '\0';
}

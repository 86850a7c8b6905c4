/*
 * Recognizes a pace word at the start of bytes that may arrive in pieces, and writes this copy's
 * own.
 */
#include "link/pace_word.h"

#include <cstring>

namespace {

bool isCapital(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

WordMatch matchPaceWord(const char* bytes, int length, char& version) {
    if (length <= 0) return WordMatch::None;
    // Only the bytes present are compared: " Qui" agrees with the stem and gives Partial, " Qux"
    // gives None.
    const int compared = length < paceWordStemLength ? length : paceWordStemLength;
    if (std::memcmp(bytes, paceWordStem, std::size_t(compared)) != 0) return WordMatch::None;
    if (length <= paceWordStemLength) return WordMatch::Partial;
    if (!isCapital(bytes[paceWordStemLength])) return WordMatch::None;
    version = bytes[paceWordStemLength];
    return WordMatch::Whole;
}

void writePaceWord(char* out) {
    std::memcpy(out, paceWordStem, std::size_t(paceWordStemLength));
    out[paceWordStemLength] = paceVersion;
}

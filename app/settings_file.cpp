#include "app/settings_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/app_state.h"

namespace {

// Reads a decimal integer the way "%d" would take it (white space, optional sign, the longest
// run of digits) and says whether it is exactly 1. Reading the text ourselves keeps numbers
// beyond the integer range defined: they saturate and are simply not 1. No digits: not 1.
bool readsAsOne(std::FILE* file) {
    int c = std::fgetc(file);
    while (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
        c = std::fgetc(file);
    }
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = std::fgetc(file);
    }
    constexpr long long saturated = 10;  // any value above 1 answers the same
    long long magnitude = 0;
    bool anyDigit = false;
    while (c >= '0' && c <= '9') {
        anyDigit = true;
        if (magnitude < saturated) magnitude = magnitude * 10 + (c - '0');
        c = std::fgetc(file);
    }
    return anyDigit && !negative && magnitude == 1;
}

}  // namespace

namespace SettingsFile {

void load() {
    if (std::FILE* file = std::fopen(fileName, "r")) {
        appState.fullScreen = readsAsOne(file) ? 1 : 0;
        std::fclose(file);
        return;
    }
    appState.fullScreen = 0;
    // Nothing is reported when the file cannot be created either: the run goes on windowed.
    save(appState.fullScreen);
}

bool save(std::int32_t modeIndex, std::string* failureReason) {
    auto fail = [failureReason] {
        // A failing call that leaves errno at 0 is still a failure.
        int errorNumber = errno != 0 ? errno : EIO;
        if (failureReason != nullptr) *failureReason = std::strerror(errorNumber);
        return false;
    };
    errno = 0;
    std::FILE* file = std::fopen(fileName, "w");
    if (file == nullptr) return fail();
    // The write may only fail when the buffer is flushed, so fclose counts as well.
    if (std::fprintf(file, "%d", int(modeIndex)) < 0) {
        int writeError = errno;
        std::fclose(file);
        errno = writeError;
        return fail();
    }
    if (std::fclose(file) != 0) return fail();
    return true;
}

}  // namespace SettingsFile

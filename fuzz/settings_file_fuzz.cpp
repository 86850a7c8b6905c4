// Writes arbitrary bytes as the settings file and loads it: the mode must be full-screen
// exactly when the content starts with a decimal integer equal to 1 (after white space, with
// an optional "+" and leading zeros), and the file must be left as it was.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/settings_file.h"

namespace {

// The meaning of the content, worked out apart from the reader under test.
bool meansFullScreen(const std::uint8_t* data, std::size_t size) {
    std::size_t i = 0;
    while (i < size && std::strchr(" \t\n\v\f\r", data[i]) != nullptr && data[i] != 0) ++i;
    if (i < size && data[i] == '+') ++i;
    while (i < size && data[i] == '0') ++i;
    if (i >= size || data[i] != '1') return false;
    ++i;
    return i >= size || data[i] < '0' || data[i] > '9';
}

std::vector<std::uint8_t> readBack() {
    std::vector<std::uint8_t> content;
    if (std::FILE* file = std::fopen(SettingsFile::fileName, "rb")) {
        int c;
        while ((c = std::fgetc(file)) != EOF) content.push_back(std::uint8_t(c));
        std::fclose(file);
    }
    return content;
}

// A private working folder, entered only while an input runs: the settings file is opened by
// a relative name, and libFuzzer's own corpus paths may be relative too.
class InScratchFolder {
public:
    InScratchFolder() : previous_(open(".", O_RDONLY | O_DIRECTORY)) {
        if (previous_ < 0 || fchdir(scratch()) != 0) std::abort();
    }
    ~InScratchFolder() {
        if (fchdir(previous_) != 0) std::abort();
        close(previous_);
    }

private:
    static int scratch() {
        static const int folder = [] {
            char name[] = "/tmp/quillo-settings-fuzz-XXXXXX";
            if (mkdtemp(name) == nullptr) std::abort();
            return open(name, O_RDONLY | O_DIRECTORY);
        }();
        return folder;
    }
    int previous_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const InScratchFolder inScratch;
    if (std::FILE* file = std::fopen(SettingsFile::fileName, "wb")) {
        if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
        std::fclose(file);
    } else {
        std::abort();
    }
    appState.fullScreen = 2;  // neither answer: load must set it
    SettingsFile::load();
    if (appState.fullScreen != (meansFullScreen(data, size) ? 1 : 0)) std::abort();
    const std::vector<std::uint8_t> after = readBack();
    if (after.size() != size || (size > 0 && std::memcmp(after.data(), data, size) != 0)) {
        std::abort();
    }
    return 0;
}

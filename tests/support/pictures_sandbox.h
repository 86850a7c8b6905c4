// Keeps the pictures that tests make out of the user's own folder: points XDG_CONFIG_HOME at
// a folder of this test program's own whose user-dirs.dirs names a pictures folder beside it.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

// The sandbox's root, made once per test program under the system's temporary folder and
// removed when the program ends. Held on the heap and never destroyed, so the removal at exit
// (registered while it is made) still finds it.
inline const std::filesystem::path& picturesSandboxRoot() {
    static const std::filesystem::path* root = []() -> const std::filesystem::path* {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillo-pictures-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) return new std::filesystem::path();
        const std::filesystem::path* made = new std::filesystem::path(pattern);
        std::filesystem::create_directories(*made / "config");
        setenv("XDG_CONFIG_HOME", (*made / "config").c_str(), 1);
        std::atexit([] {
            std::error_code ignored;
            if (!picturesSandboxRoot().empty())
                std::filesystem::remove_all(picturesSandboxRoot(), ignored);
        });
        return made;
    }();
    return *root;
}

// Makes `folder` the pictures folder from now on; returns it.
inline std::filesystem::path usePicturesFolder(const std::filesystem::path& folder) {
    std::ofstream(picturesSandboxRoot() / "config" / "user-dirs.dirs")
        << "# written by a test\nXDG_PICTURES_DIR=\"" << folder.string() << "\"\n";
    return folder;
}

// The sandbox's usual pictures folder (made when first saved to).
inline std::filesystem::path sandboxPictures() {
    return usePicturesFolder(picturesSandboxRoot() / "pictures");
}

}  // namespace testsupport

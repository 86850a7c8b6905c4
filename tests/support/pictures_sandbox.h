// Keeps the pictures that tests make out of the user's own folder: points XDG_CONFIG_HOME at
// a folder of this test program's own whose user-dirs.dirs names a pictures folder beside it
// (on Windows, where the shell names the folder, through the platform's override instead).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/pictures_folder.h"
#include "support/fresh_folder.h"

namespace testsupport {

// The sandbox's root, made once per test program under the system's temporary folder and
// removed when the program ends. Held on the heap and never destroyed, so the removal at exit
// (registered while it is made) still finds it.
inline const std::filesystem::path& picturesSandboxRoot() {
    static const std::filesystem::path* root = []() -> const std::filesystem::path* {
        const std::filesystem::path made = makeFreshFolder("quillo-pictures-");
        if (made.empty()) return new std::filesystem::path();
        std::filesystem::create_directories(made / "config");
#ifndef _WIN32
        setenv("XDG_CONFIG_HOME", (made / "config").c_str(), 1);
#endif
        std::atexit([] {
            std::error_code ignored;
            if (!picturesSandboxRoot().empty())
                std::filesystem::remove_all(picturesSandboxRoot(), ignored);
        });
        return new std::filesystem::path(made);
    }();
    return *root;
}

// Makes `folder` the pictures folder from now on; returns it.
inline std::filesystem::path usePicturesFolder(const std::filesystem::path& folder) {
#ifdef _WIN32
    // The shell's folder cannot be moved for one program: the platform's own override.
    (void)picturesSandboxRoot();
    platformtest::usePicturesFolder(folder.string());
#else
    std::ofstream(picturesSandboxRoot() / "config" / "user-dirs.dirs")
        << "# written by a test\nXDG_PICTURES_DIR=\"" << folder.string() << "\"\n";
#endif
    return folder;
}

// The sandbox's usual pictures folder (made when first saved to).
inline std::filesystem::path sandboxPictures() {
    return usePicturesFolder(picturesSandboxRoot() / "pictures");
}

}  // namespace testsupport

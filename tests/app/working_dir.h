// A fresh, empty working directory for the duration of a test, so the settings file and the
// pictures a screen reads by relative name are the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "support/fresh_folder.h"

class FreshWorkingDir {
public:
    FreshWorkingDir() : previous_(std::filesystem::current_path()) {
        path_ = makeFreshFolder("quillo-app-");
        if (path_.empty()) ADD_FAILURE() << "no fresh folder could be made";
        std::filesystem::current_path(path_);
    }
    ~FreshWorkingDir() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    FreshWorkingDir(const FreshWorkingDir&) = delete;
    FreshWorkingDir& operator=(const FreshWorkingDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

// The errno of opening a folder as a file to write: Windows calls it access denied.
#ifdef _WIN32
constexpr int folderOpenedAsFileErrno = EACCES;
#else
constexpr int folderOpenedAsFileErrno = EISDIR;
#endif

inline void writeFile(const std::string& name, const std::string& content) {
    std::ofstream(name, std::ios::binary) << content;
}

// The whole content of a regular file; nullopt when there is none by that name.
inline std::optional<std::string> readFile(const std::string& name) {
    if (!std::filesystem::is_regular_file(name)) return std::nullopt;
    std::ifstream in(name, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

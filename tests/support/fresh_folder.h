// A new, empty folder under the system's temporary folder, for a test's scratch files.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

// Makes `<temp>/<prefix>XXXXXX` with a name no one else has; empty when none could be made.
// The caller removes it.
inline std::filesystem::path makeFreshFolder(const std::string& prefix) {
#ifdef _WIN32
    // No mkdtemp there: random names until one is new (create_directory is false for a name
    // that is already taken).
    std::random_device random;
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    if (error) return {};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path name = temp / (prefix + std::to_string(random()));
        if (std::filesystem::create_directory(name, error)) return name;
    }
    return {};
#else
    std::string name = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (mkdtemp(name.data()) == nullptr) return {};
    return name;
#endif
}

// The entries of `folder`, sorted by name; empty when there is no such folder.
inline std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

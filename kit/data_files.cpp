/*
 * Works out which path to open for a data file by probing the working folder and then an ordered
 * list of folders. The list comes from the build's settings and the running executable's place,
 * unless an override is set, and is built afresh for each search. The override is the one piece of
 * shared state, and its own mutex guards it.
 */
#include "kit/data_files.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

// Both are set by the build: the absolute installed data folder, and the same folder relative
// to the installed executable's folder.
#ifndef QUILLO_DATA_DIR
#define QUILLO_DATA_DIR ""
#endif
#ifndef QUILLO_DATA_DIR_FROM_BIN
#define QUILLO_DATA_DIR_FROM_BIN ""
#endif

namespace {

struct FolderOverride {
    std::mutex mutex;
    // No value means no override; an empty list is an override that leaves just the working folder
    // to search.
    std::optional<std::vector<std::string>> folders;
};

FolderOverride& folderOverride() {
    static FolderOverride instance;
    return instance;
}

// With the error_code overload a path that cannot be examined counts as not found instead of
// throwing; a directory of that name does not count either.
bool holdsFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::string executableFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !self.is_absolute()) return {};
    return self.parent_path().string();
}

std::vector<std::string> dataFileFolders() {
    std::vector<std::string> folders;
    auto add = [&](const std::filesystem::path& folder) {
        if (folder.empty()) return;
        // Normalizing before the comparison makes /usr/bin/../share/quillo equal to
        // /usr/share/quillo, so the later one is dropped and the first keeps its place in the
        // order.
        const std::string name = folder.lexically_normal().string();
        if (std::find(folders.begin(), folders.end(), name) == folders.end())
            folders.push_back(name);
    };
    add(QUILLO_DATA_DIR);
    const std::string exeFolder = executableFolder();
    if (!exeFolder.empty()) {
        if (QUILLO_DATA_DIR_FROM_BIN[0] != '\0')
            add(std::filesystem::path(exeFolder) / QUILLO_DATA_DIR_FROM_BIN);
        add(exeFolder);
    }
    return folders;
}

std::string findDataFile(const std::string& fileName, const std::vector<std::string>& folders) {
    if (fileName.empty() || fileName.find('/') != std::string::npos) return fileName;
    if (holdsFile(fileName)) return fileName;
    for (const std::string& folder : folders) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / fileName;
        if (holdsFile(candidate)) return candidate.string();
    }
    return fileName;
}

std::string findDataFile(const std::string& fileName) {
    // The list is copied under the mutex and searched after its release, so slow file lookups do
    // not hold up useDataFileFolders.
    std::optional<std::vector<std::string>> folders;
    {
        FolderOverride& override = folderOverride();
        const std::lock_guard<std::mutex> guard(override.mutex);
        folders = override.folders;
    }
    return findDataFile(fileName, folders ? *folders : dataFileFolders());
}

void txtest::useDataFileFolders(std::optional<std::vector<std::string>> folders) {
    FolderOverride& override = folderOverride();
    const std::lock_guard<std::mutex> guard(override.mutex);
    override.folders = std::move(folders);
}

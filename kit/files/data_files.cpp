#include "kit/files/data_files.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include "platform/windows_headers.h"
#endif

// Both are set by the build: the absolute installed data folder, and the same folder relative
// to the installed executable's folder.
#ifndef QUILLO_DATA_DIR
#define QUILLO_DATA_DIR ""
#endif
#ifndef QUILLO_DATA_DIR_FROM_BIN
#define QUILLO_DATA_DIR_FROM_BIN ""
#endif

namespace {

#ifdef _WIN32
// The Windows copy is a folder of its own (the zip users unpack anywhere), with its pictures
// beside the executable: there is no installed data folder to look in.
constexpr const char* installedDataFolder = "";
constexpr const char* dataFolderFromExecutable = "";
#else
constexpr const char* installedDataFolder = QUILLO_DATA_DIR;
constexpr const char* dataFolderFromExecutable = QUILLO_DATA_DIR_FROM_BIN;
#endif

// A name that says which folder it is in is opened as it stands.
bool namesAFolder(const std::string& fileName) {
#ifdef _WIN32
    return fileName.find_first_of("/\\:") != std::string::npos;
#else
    return fileName.find('/') != std::string::npos;
#endif
}

struct FolderOverride {
    std::mutex mutex;
    std::optional<std::vector<std::string>> folders;
};

FolderOverride& folderOverride() {
    static FolderOverride instance;
    return instance;
}

bool holdsFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::string executableFolder() {
#ifdef _WIN32
    // The module's path can be longer than MAX_PATH; a full buffer means it was cut short.
    std::wstring self(512, L'\0');
    for (;;) {
        const auto length =
            GetModuleFileNameW(nullptr, self.data(), static_cast<unsigned long>(self.size()));
        if (length == 0) return {};
        if (length < self.size()) {
            self.resize(length);
            break;
        }
        if (self.size() >= 32768) return {};
        self.resize(self.size() * 2);
    }
    const std::filesystem::path path(self);
    if (!path.is_absolute()) return {};
    return path.parent_path().string();
#else
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !self.is_absolute()) return {};
    return self.parent_path().string();
#endif
}

std::vector<std::string> dataFileFolders() {
    std::vector<std::string> folders;
    auto add = [&](const std::filesystem::path& folder) {
        if (folder.empty()) return;
        const std::string name = folder.lexically_normal().string();
        if (std::find(folders.begin(), folders.end(), name) == folders.end())
            folders.push_back(name);
    };
    add(installedDataFolder);
    const std::string exeFolder = executableFolder();
    if (!exeFolder.empty()) {
        if (dataFolderFromExecutable[0] != '\0')
            add(std::filesystem::path(exeFolder) / dataFolderFromExecutable);
        add(exeFolder);
    }
    return folders;
}

std::string findDataFile(const std::string& fileName, const std::vector<std::string>& folders) {
    if (fileName.empty() || namesAFolder(fileName)) return fileName;
    if (holdsFile(fileName)) return fileName;
    for (const std::string& folder : folders) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / fileName;
        if (holdsFile(candidate)) return candidate.string();
    }
    return fileName;
}

std::string findDataFile(const std::string& fileName) {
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

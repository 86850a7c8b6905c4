// The pictures folder and making folders, for Windows builds: the shell's known folder in
// place of user-dirs.dirs. Uses none of the kit's own Windows names, so it takes the system's
// headers whole (platform/windows_headers.h leaves the shell out).

// windows.h comes before the shell's header, which builds on it.
#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/pictures_folder.h"
#include "platform/windows_text.h"

namespace {

struct FolderOverride {
    std::mutex mutex;
    std::optional<std::string> folder;
};

FolderOverride& folderOverride() {
    static FolderOverride instance;
    return instance;
}

std::string knownPicturesFolder() {
    PWSTR found = nullptr;
    std::string folder;
    if (SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &found) == S_OK)
        folder = utf8Of(found);
    CoTaskMemFree(found);  // null is allowed
    if (!folder.empty()) return folder;
    // No shell to ask: the folder it would have named by default.
    const wchar_t* profile = _wgetenv(L"USERPROFILE");
    if (profile == nullptr || profile[0] == L'\0') return {};
    return utf8Of(profile) + "\\Pictures";
}

}  // namespace

std::string picturesFolder() {
    {
        FolderOverride& override = folderOverride();
        const std::lock_guard<std::mutex> guard(override.mutex);
        if (override.folder) return *override.folder;
    }
    return knownPicturesFolder();
}

bool makeFolders(const std::string& folder, std::string& why) {
    if (folder.empty()) {
        why = "No folder to save in";
        return false;
    }
    const std::filesystem::path path(folder);
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (!error && std::filesystem::is_directory(path, error)) return true;
    // A file where a folder should be is no error to create_directories on every library.
    if (!error) error = std::make_error_code(std::errc::not_a_directory);
    why = withoutTrailingStop(error.message());
    return false;
}

std::string pathForPeople(const std::string& path) {
    // The app joins names with '/', which Windows takes too; people read '\'.
    std::string shown = path;
    std::replace(shown.begin(), shown.end(), '/', '\\');
    return shown;
}

void platformtest::usePicturesFolder(std::optional<std::string> folder) {
    FolderOverride& override = folderOverride();
    const std::lock_guard<std::mutex> guard(override.mutex);
    override.folder = std::move(folder);
}

// Where the user keeps pictures, and making folders there. No window needed.
#pragma once

#include <optional>
#include <string>

// The user's pictures folder, as xdg-user-dir PICTURES names it: XDG_PICTURES_DIR from
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config/user-dirs.dirs when XDG_CONFIG_HOME is unset or
// not absolute), where the value is an absolute path or one beginning with $HOME/. When the
// file is missing or names no such folder (or only the home folder itself): ~/Pictures. The
// home folder is $HOME, else the user database's. The file is read, never run. Empty only
// when no home folder can be found at all.
std::string picturesFolder();

// Makes `folder` and every missing folder above it (as mkdir -p, with mode 0777 less the
// umask). True when it exists as a folder afterwards; otherwise false with `why` saying what
// failed, in plain words ("Permission denied").
bool makeFolders(const std::string& folder, std::string& why);

// `path` with the home folder at its start written as "~", for showing to the user.
std::string pathForPeople(const std::string& path);

#ifdef _WIN32
// On Windows the folder is the shell's Pictures folder (SHGetKnownFolderPath, or the Pictures
// folder in %USERPROFILE% without a shell), which a test cannot move for itself alone;
// makeFolders' `why` is the system's message ("Access is denied"), and pathForPeople writes
// every '/' as '\'.
namespace platformtest {
// Makes picturesFolder() answer `folder` from now on, or, with nullopt, the shell's again.
void usePicturesFolder(std::optional<std::string> folder);
}  // namespace platformtest
#endif

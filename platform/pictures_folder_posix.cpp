// The pictures folder and making folders on POSIX; Windows builds take
// pictures_folder_windows.cpp.
#include "platform/pictures_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return {};
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The value of XDG_PICTURES_DIR in user-dirs.dirs, with $HOME put in; empty when unusable.
// Lines are `XDG_PICTURES_DIR="$HOME/Pictures"` or `XDG_PICTURES_DIR="/abs/path"`; the file's
// shell form is read as plain text: a backslash takes the next character as it is.
std::string configuredFolder(const std::string& home) {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const std::string config =
        configHome != nullptr && configHome[0] == '/' ? std::string(configHome) : home + "/.config";
    std::ifstream file(config + "/user-dirs.dirs");
    std::string line;
    std::string value;
    const std::string key = "XDG_PICTURES_DIR=";
    while (std::getline(file, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        const std::string quoted = line.substr(start + key.size());
        if (quoted.empty() || quoted.front() != '"') continue;
        // Up to the closing quote; a backslash takes the next character as it is.
        std::string unescaped;
        bool closed = false;
        for (std::size_t i = 1; i < quoted.size(); ++i) {
            if (quoted[i] == '\\' && i + 1 < quoted.size()) {
                unescaped += quoted[++i];
            } else if (quoted[i] == '"') {
                closed = true;
                break;
            } else {
                unescaped += quoted[i];
            }
        }
        if (!closed) continue;
        value = unescaped;  // the last one counts, as when the shell reads it
    }
    if (value.rfind("$HOME", 0) == 0) {
        const std::string rest = value.substr(5);
        if (!rest.empty() && rest.front() != '/') return {};
        value = home + rest;
    }
    if (value.empty() || value.front() != '/') return {};
    value = withoutTrailingSlashes(value);
    if (value == withoutTrailingSlashes(home)) return {};  // "$HOME/" turns the folder off
    return value;
}

}  // namespace

std::string picturesFolder() {
    const std::string home = homeFolder();
    const std::string configured = configuredFolder(home);
    if (!configured.empty()) return configured;
    if (home.empty()) return {};
    return withoutTrailingSlashes(home) + "/Pictures";
}

bool makeFolders(const std::string& folder, std::string& why) {
    if (folder.empty()) {
        why = "No folder to save in";
        return false;
    }
    std::size_t end = 0;
    while (end != std::string::npos) {
        end = folder.find('/', end + 1);
        const std::string part = folder.substr(0, end);
        if (part.empty() || part == "/") continue;
        if (mkdir(part.c_str(), 0777) == 0) continue;
        const int error = errno;
        struct stat existing {};
        if (error == EEXIST && stat(part.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))
            continue;
        why = std::strerror(error == EEXIST ? ENOTDIR : error);
        return false;
    }
    return true;
}

std::string pathForPeople(const std::string& path) {
    const std::string home = withoutTrailingSlashes(homeFolder());
    if (home.empty() || home == "/") return path;
    if (path == home) return "~";
    if (path.rfind(home + "/", 0) != 0) return path;
    // Appended rather than concatenated: GCC 12 at -O3 warns wrongly about "~" + substr.
    std::string shown = "~";
    shown.append(path, home.size(), std::string::npos);
    return shown;
}

// What a test run must leave as it found it, written down before the run and compared after it
// (the suite's first and last tests, a ctest fixture every test requires):
//   - the pictures folder of the user who runs the tests (as the program finds it, and
//     ~/Pictures), with the folders in it such as Quillo: names, sizes and times;
//   - the X servers the run started (the e2e harness notes their displays in the record file)
//     leave no socket or lock file in /tmp that nobody answers on.
//
//   suite_leftovers before <state file> <record file>   notes the state, empties the record
//   suite_leftovers after <state file> <record file>    status 1, saying what differs, when
//                                                       something does
//
// Not linked with the tests' own home (support/own_home.cpp): it looks at the real one.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "platform/pictures_folder.h"
#include "support/x_display_files.h"

namespace fs = std::filesystem;

namespace {

// How deep below a pictures folder entries are listed: the folder's own files and folders, and
// what is in those (the Quillo folder's pictures).
constexpr int listedDepth = 2;

// Path -> "type size mtime", for every entry of the pictures folders and the folders
// themselves ("missing" when there is none).
using Listing = std::map<std::string, std::string>;

std::string describeEntry(const fs::path& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return "missing";
    const char type = S_ISDIR(info.st_mode) ? 'd' : S_ISLNK(info.st_mode) ? 'l' : 'f';
    std::string described(1, type);
    described.append(" ").append(std::to_string(info.st_size)).append(" ");
    described.append(std::to_string(info.st_mtim.tv_sec)).append(".");
    described.append(std::to_string(info.st_mtim.tv_nsec));
    return described;
}

void listFolder(const fs::path& folder, int depth, Listing& listing) {
    listing[folder.string()] = describeEntry(folder);
    if (depth == 0) return;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_directory(error) && !entry.is_symlink(error))
            listFolder(entry.path(), depth - 1, listing);
        else
            listing[entry.path().string()] = describeEntry(entry.path());
    }
}

Listing picturesListing() {
    Listing listing;
    std::set<fs::path> folders;
    if (const std::string configured = picturesFolder(); !configured.empty())
        folders.insert(configured);
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        folders.insert(fs::path(home) / "Pictures");
    for (const fs::path& folder : folders) listFolder(folder, listedDepth, listing);
    return listing;
}

// The displays the harness started servers on during the run.
std::set<int> displaysStarted(const fs::path& recordFile) {
    std::set<int> displays;
    std::ifstream record(recordFile);
    int display = 0;
    while (record >> display) displays.insert(display);
    return displays;
}

// The displays whose socket file is in /tmp/.X11-unix with nobody answering on it.
std::set<int> deadSockets() {
    std::set<int> displays;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(xfiles::socketFolder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 1 && name[0] == 'X' && !xfiles::someoneListensOn(entry.path()))
            displays.insert(std::atoi(name.c_str() + 1));
    }
    return displays;
}

bool writeState(const fs::path& stateFile, const fs::path& recordFile) {
    std::ofstream(recordFile, std::ios::trunc);
    std::ofstream state(stateFile, std::ios::trunc);
    for (const auto& [path, entry] : picturesListing())
        state << "P\t" << path << '\t' << entry << '\n';
    for (const int display : deadSockets()) state << "X\t" << display << '\n';
    return bool(state);
}

bool readState(const fs::path& stateFile, Listing& pictures, std::set<int>& deadBefore) {
    std::ifstream state(stateFile);
    if (!state) return false;
    std::string line;
    while (std::getline(state, line)) {
        const std::size_t tab = line.find('\t', 2);
        if (line.rfind("P\t", 0) == 0 && tab != std::string::npos)
            pictures[line.substr(2, tab - 2)] = line.substr(tab + 1);
        else if (line.rfind("X\t", 0) == 0)
            deadBefore.insert(std::atoi(line.c_str() + 2));
    }
    return true;
}

// Prints every difference in the pictures folders, one line each; the count of them.
int picturesDifferences(const Listing& before) {
    int differences = 0;
    const Listing after = picturesListing();
    for (const auto& [path, entry] : after) {
        const auto was = before.find(path);
        if (was == before.end()) {
            std::printf("made in the user's pictures folder: %s (%s)\n", path.c_str(),
                        entry.c_str());
            ++differences;
        } else if (was->second != entry) {
            std::printf("changed in the user's pictures folder: %s (was %s, now %s)\n",
                        path.c_str(), was->second.c_str(), entry.c_str());
            ++differences;
        }
    }
    for (const auto& [path, entry] : before) {
        if (after.count(path) == 0) {
            std::printf("gone from the user's pictures folder: %s\n", path.c_str());
            ++differences;
        }
    }
    return differences;
}

// Prints every file left behind by a server of the run, one line each; the count of them.
// Sockets left meanwhile by servers that the run did not start are another run's (of another
// checkout on the same machine, say): told, not counted.
int xServerLeftovers(const std::set<int>& started, const std::set<int>& deadBefore) {
    int leftovers = 0;
    for (const int display : started) {
        for (const fs::path& file : {xfiles::socketPath(display), xfiles::lockPath(display)}) {
            std::error_code error;
            if (!fs::exists(file, error)) continue;
            const bool nobodyThere = file == xfiles::socketPath(display)
                                         ? !xfiles::someoneListensOn(file)
                                         : !xfiles::lockHeld(display);
            if (!nobodyThere) continue;
            std::printf("left behind by an X server of the run: %s\n", file.c_str());
            ++leftovers;
        }
    }
    int others = 0;
    for (const int display : deadSockets())
        if (started.count(display) == 0 && deadBefore.count(display) == 0) ++others;
    std::printf(
        "X servers of the run on %zu displays; %d sockets of servers it did not start left "
        "meanwhile\n",
        started.size(), others);
    return leftovers;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 4 ? argv[1] : "";
    const fs::path stateFile = argc == 4 ? argv[2] : "";
    const fs::path recordFile = argc == 4 ? argv[3] : "";
    if (mode == "before") {
        if (writeState(stateFile, recordFile)) return 0;
        std::printf("cannot write %s\n", stateFile.c_str());
        return 1;
    }
    if (mode == "after") {
        Listing before;
        std::set<int> deadBefore;
        if (!readState(stateFile, before, deadBefore)) {
            std::printf("no state from before the run in %s\n", stateFile.c_str());
            return 1;
        }
        const int differences =
            picturesDifferences(before) + xServerLeftovers(displaysStarted(recordFile), deadBefore);
        if (differences > 0) return 1;
        std::printf("the pictures folders are as they were; no X server files left behind\n");
        return 0;
    }
    std::fprintf(stderr, "usage: %s before|after <state file> <record file>\n", argv[0]);
    return 2;
}

// Where the program's own data files (its pictures and its icon) are found, so that a copy
// started from any folder finds them: the working folder first, then the installed data folder,
// then the folder of the running executable.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The folders searched after the working folder, in order:
//   1. the data folder the program was built to be installed into (e.g. /usr/share/quillo);
//   2. the same data folder reached from the running executable (bin/../share/quillo), which
//      is where it is when the install went to another prefix than the one built for;
//   3. the folder of the running executable (a build tree holds its pictures there).
// A folder that cannot be told (no executable path) is left out; duplicates are dropped.
// The Windows copy is one folder (the zip) and has only the third.
std::vector<std::string> dataFileFolders();

// The path to open for the data file `fileName`: the name itself when the working folder holds
// a file of that name (it wins), else the first of `folders` that holds one, else the name
// itself, so that opening it fails as it would have. A name with a '/' (on Windows also '\' or
// a drive's ':') is not searched for and comes back as it stands. Nothing is opened or created.
std::string findDataFile(const std::string& fileName, const std::vector<std::string>& folders);
// The same over dataFileFolders() (or the folders a test put in their place).
std::string findDataFile(const std::string& fileName);

// The folder of the running executable, without a trailing '/'; empty when it cannot be told.
// (From /proc/self/exe on Linux, from GetModuleFileNameW on Windows.)
std::string executableFolder();

namespace txtest {
// Makes findDataFile(fileName) search `folders` in place of dataFileFolders(), or, with
// nullopt, dataFileFolders() again: a test that wants no picture anywhere passes no folders.
void useDataFileFolders(std::optional<std::vector<std::string>> folders);
}  // namespace txtest

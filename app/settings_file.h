// The one setting that outlives a run: the display mode, kept as one decimal number in
// "QuilloConfig.cfg" in the working directory (0 windowed, 1 full-screen, written with "%d"
// and nothing else).
#pragma once

#include <cstdint>
#include <string>

namespace SettingsFile {

// The file's name, relative to the working directory.
inline constexpr const char* fileName = "QuilloConfig.cfg";

// Sets appState.fullScreen from the file: 1 exactly when the file starts with a decimal
// integer (after white space, with an optional sign) equal to 1, so "1", " 1", "+1", "01",
// "1\n", "1.5" and "1abc" all mean full-screen; any other content, a number out of the
// integer range included, means windowed and leaves the file untouched. A file that cannot be
// opened for reading is (re)created holding "0". A file that can be neither read nor created
// gives windowed and nothing else: load never fails and reports nothing.
void load();

// Replaces the whole file with modeIndex written as "%d" (0 windowed, 1 full-screen). Does not
// touch appState. Returns true when the number reached the file; on any failure (the file
// cannot be created, written or closed) returns false and, when failureReason is not null,
// stores there why (the system's error text).
bool save(std::int32_t modeIndex, std::string* failureReason = nullptr);

}  // namespace SettingsFile

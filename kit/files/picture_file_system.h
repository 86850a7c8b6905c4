// The system's calls under PictureFile (kit/files/picture_file.h), one set per OS:
// picture_file_posix.cpp and picture_file_windows.cpp. Names are UTF-8; a `folder` is the start
// of a path up to its nameStart ("a/", or "" for the working folder); `why` is the system's
// message in plain words. Uses none of the kit's Windows names, so the Windows set can take the
// system's headers whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace picturefile {

// An open temporary: a file descriptor, or a Windows HANDLE.
using Handle = std::intptr_t;

// Where the file name in `path` starts: after its last folder separator ('/', and on Windows
// also '\' and a drive's ':'), or 0.
std::size_t nameStart(const std::string& path);

// A new temporary in `folder`, named by temporaryName, made afresh, open for writing and held
// (picture_file.h says how) before anybody else's sweep can take it. False with `why`.
// (picture_file.cpp, over createHeld.)
bool createTemporary(const std::string& folder, Handle& handle, std::string& path,
                     std::string& why);

enum class Create { Made, NameTaken, Failed };
// Makes the file `path` afresh, open for writing and held; NameTaken when something is there
// already (or another copy's sweep took it before it was held), Failed with `why`.
Create createHeld(const std::string& path, Handle& handle, std::string& why);
// This process's number, which temporaryName puts in the name.
unsigned long processNumber();
// Every byte written, or false with `why`.
bool writeAll(Handle handle, const void* bytes, std::size_t size, std::string& why);
// The temporary's bytes on the disk, or false with `why`.
bool flushToDisk(Handle handle, std::string& why);

enum class Move { Done, NameTaken, Failed };
// Moves the open temporary `from` to `to` when nothing is there, atomically; NameTaken when a
// file or folder is, Failed (with `why`) on any other error, the temporary still in place.
Move moveWithoutReplacing(Handle handle, const std::string& from, const std::string& to,
                          std::string& why);
// Closes the temporary, which is then no longer held.
void close(Handle handle);
// Removes the temporary and closes it.
void discard(Handle handle, const std::string& path);
// Asks the system to put the folder's entries on the disk (a name moved into it).
void flushFolder(const std::string& folder);
// Removes every temporary in `folder` (as isTemporaryName tells) that no writer holds.
void removeUnheldTemporaries(const std::string& folder);

// A temporary's name for this process and a random number (picture_file.h shows it).
std::string temporaryName(unsigned long process, std::uint64_t random);
// Whether a bare file name is one that temporaryName makes.
bool isTemporaryName(const std::string& name);

}  // namespace picturefile

// Picture files on Windows: the temporary is held by its writer's open handle. The handle shares
// reading and deleting only, so the writer can still move the file while holding it; a sweep
// opens a temporary alone to delete it, which fails while any handle to it is open, so it takes
// only those whose writer closed them or whose process ended. Uses none of the kit's Windows
// names, so it takes the system's headers whole.
#include <windows.h>

#include <system_error>

#include "kit/files/picture_file_system.h"
#include "platform/windows_text.h"

namespace picturefile {

namespace {

// The system's message, without the full stop and line break it ends with.
std::string messageOf(DWORD error) {
    const std::string text = withoutTrailingStop(std::system_category().message(int(error)));
    return text.empty() ? "Windows error " + std::to_string(error) : text;
}

HANDLE handleOf(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

std::wstring folderPath(const std::string& folder) {
    return folder.empty() ? std::wstring(L".\\") : wideOf(folder);
}

}  // namespace

std::size_t nameStart(const std::string& path) {
    const std::size_t separator = path.find_last_of("/\\:");
    return separator == std::string::npos ? 0 : separator + 1;
}

unsigned long processNumber() { return GetCurrentProcessId(); }

Create createHeld(const std::string& path, Handle& handle, std::string& why) {
    const std::wstring wide = wideOf(path);
    if (wide.empty()) {
        why = messageOf(ERROR_INVALID_NAME);
        return Create::Failed;
    }
    // Made afresh, and held from the moment it exists.
    const HANDLE file =
        CreateFileW(wide.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return Create::NameTaken;
        why = messageOf(error);
        return Create::Failed;
    }
    handle = reinterpret_cast<Handle>(file);
    return Create::Made;
}

bool writeAll(Handle handle, const void* bytes, std::size_t size, std::string& why) {
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const DWORD chunk = size > (1u << 30) ? DWORD(1u << 30) : DWORD(size);
        DWORD written = 0;
        if (!WriteFile(handleOf(handle), at, chunk, &written, nullptr)) {
            why = messageOf(GetLastError());
            return false;
        }
        if (written == 0) {
            why = messageOf(ERROR_DISK_FULL);
            return false;
        }
        at += written;
        size -= written;
    }
    return true;
}

bool flushToDisk(Handle handle, std::string& why) {
    if (FlushFileBuffers(handleOf(handle))) return true;
    why = messageOf(GetLastError());
    return false;
}

Move moveWithoutReplacing(Handle, const std::string& from, const std::string& to,
                          std::string& why) {
    const std::wstring source = wideOf(from);
    const std::wstring target = wideOf(to);
    if (source.empty() || target.empty()) {
        why = messageOf(ERROR_INVALID_NAME);
        return Move::Failed;
    }
    // No MOVEFILE_REPLACE_EXISTING: a name that is there refuses the move. Write-through: the
    // move is on the disk when the call returns, which stands for flushing the folder.
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return Move::Done;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return Move::NameTaken;
    why = messageOf(error);
    return Move::Failed;
}

void close(Handle handle) { CloseHandle(handleOf(handle)); }

void discard(Handle handle, const std::string& path) {
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = TRUE;
    const bool marked =
        SetFileInformationByHandle(handleOf(handle), FileDispositionInfo, &dispose, sizeof dispose);
    CloseHandle(handleOf(handle));
    if (!marked) {
        const std::wstring wide = wideOf(path);
        if (!wide.empty()) DeleteFileW(wide.c_str());
    }
}

void flushFolder(const std::string&) {
    // The move was made write-through (moveWithoutReplacing).
}

void removeUnheldTemporaries(const std::string& folder) {
    const std::wstring prefix = folderPath(folder);
    if (prefix.empty()) return;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileExW((prefix + L"*").c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        if (!isTemporaryName(utf8Of(found.cFileName))) continue;
        // Alone, or not at all: a writer's handle is still open.
        const HANDLE file =
            CreateFileW((prefix + found.cFileName).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                        FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace picturefile

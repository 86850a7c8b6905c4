// Saving an image as a PNG file, through SDL_image's writer.
#include <SDL.h>
#include <SDL_image.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <string>
#endif

#include "kit/canvas/kit_operation.h"
#include "kit/tx.h"
#ifdef _WIN32
#include "platform/windows_headers.h"
#endif

namespace {

void tell(std::string* why, const std::string& text) {
    if (why != nullptr) *why = text;
}

#ifdef _WIN32
// The C library's fopen has no "x" on Windows and reads names in the local code page, while the
// kit's names are UTF-8 (as the pictures folder is): files are made through the wide calls.
// Empty for a name that is no UTF-8.
std::wstring wideOf(const char* utf8) {
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
    if (size <= 0) return {};
    std::wstring wide(std::size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, wide.data(), size);
    wide.resize(std::size_t(size - 1));
    return wide;
}
#endif

// A new file to write, never one that is there already (errno says why not).
std::FILE* createAfresh(const char* fileName) {
#ifdef _WIN32
    const std::wstring wide = wideOf(fileName);
    if (wide.empty()) {
        errno = EINVAL;
        return nullptr;
    }
    const int fd =
        _wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) _close(fd);
    return file;
#else
    // "x": made afresh, never over a file that is there already.
    return std::fopen(fileName, "wbx");
#endif
}

// Removes a file that was only half written.
void removeFile(const char* fileName) {
#ifdef _WIN32
    const std::wstring wide = wideOf(fileName);
    if (!wide.empty()) _wremove(wide.c_str());
#else
    std::remove(fileName);
#endif
}

}  // namespace

bool txSaveImage(HDC image, const char* fileName, std::string* why) {
    kitRequireReady("txSaveImage");
    if (image == nullptr || fileName == nullptr || fileName[0] == '\0') {
        tell(why, "No picture or no file name");
        return false;
    }
    // A copy taken under the kit's lock, so the window thread never sees the canvas half-read,
    // and encoded outside it.
    std::vector<COLORREF> pixels;
    int width = 0;
    int height = 0;
    {
        KitOperation op("txSaveImage");
        pixels = image->pixels;
        width = image->width;
        height = image->height;
    }
    std::FILE* file = createAfresh(fileName);
    if (file == nullptr) {
        tell(why, std::strerror(errno));
        return false;
    }
    // XBGR8888 puts red in the low byte, as COLORREF does.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        pixels.data(), width, height, 32, width * int(sizeof(COLORREF)), SDL_PIXELFORMAT_XBGR8888);
    SDL_RWops* out = surface != nullptr ? SDL_RWFromFP(file, SDL_FALSE) : nullptr;
    bool saved = out != nullptr && IMG_SavePNG_RW(surface, out, 0) == 0;
    std::string failure = saved ? "" : SDL_GetError();
    if (out != nullptr) SDL_RWclose(out);
    if (surface != nullptr) SDL_FreeSurface(surface);
    // Only a file that was written whole and closed without error counts as saved.
    if (std::fflush(file) != 0 && saved) {
        saved = false;
        failure = std::strerror(errno);
    }
    if (std::fclose(file) != 0 && saved) {
        saved = false;
        failure = std::strerror(errno);
    }
    if (!saved) {
        removeFile(fileName);
        tell(why, failure.empty() ? "The picture could not be written" : failure);
    }
    return saved;
}

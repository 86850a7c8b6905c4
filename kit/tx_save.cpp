// Saving an image as a PNG file, through SDL_image's writer.
#include <SDL.h>
#include <SDL_image.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kit/kit_state.h"
#include "kit/tx.h"

namespace {

void tell(std::string* why, const std::string& text) {
    if (why != nullptr) *why = text;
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
    // "x": made afresh, never over a file that is there already.
    std::FILE* file = std::fopen(fileName, "wbx");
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
        std::remove(fileName);
        tell(why, failure.empty() ? "The picture could not be written" : failure);
    }
    return saved;
}

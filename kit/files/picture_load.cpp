#include "kit/files/picture_load.h"

#include <SDL.h>

#include <cstdint>
#include <new>

#include "kit/files/bmp_header.h"

namespace {

// Converts a loaded picture straight into the kit's image (XBGR8888 puts red in the low byte,
// as COLORREF does), so no third copy of it is ever made. False when SDL cannot.
bool convertInto(TxImage& image, SDL_Surface* loaded) {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormatFrom(
        image.pixels.data(), image.width, image.height, 32, image.width * int(sizeof(COLORREF)),
        SDL_PIXELFORMAT_XBGR8888);
    if (target == nullptr) {
        return false;
    }
    // A plain copy: a picture with an alpha channel must not be blended over the black image.
    SDL_SetSurfaceBlendMode(loaded, SDL_BLENDMODE_NONE);
    const bool copied = SDL_BlitSurface(loaded, nullptr, target, nullptr) == 0;
    SDL_FreeSurface(target);
    // The padding byte is unspecified; pixels keep their top byte 0.
    for (COLORREF& pixel : image.pixels) {
        pixel &= 0x00FFFFFFu;
    }
    return copied;
}

// Loads from an open stream and closes it. The header is checked on the stream that is then
// loaded, before SDL sizes anything by it.
TxImage* loadFrom(SDL_RWops* stream) {
    if (stream == nullptr) {
        return nullptr;
    }
    const Sint64 size = SDL_RWsize(stream);
    unsigned char head[kBmpHeaderBytes];
    const std::size_t headLength = size > 0 ? SDL_RWread(stream, head, 1, sizeof head) : 0;
    if (size <= 0 || !checkBmpHeader(head, headLength, std::uint64_t(size)) ||
        SDL_RWseek(stream, 0, RW_SEEK_SET) != 0) {
        SDL_RWclose(stream);
        return nullptr;
    }
    SDL_Surface* loaded = SDL_LoadBMP_RW(stream, 1);
    if (loaded == nullptr) {
        return nullptr;
    }
    TxImage* image = nullptr;
    if (loaded->w >= 1 && loaded->h >= 1 && loaded->w <= kMaxPictureSide &&
        loaded->h <= kMaxPictureSide) {
        try {
            image = new TxImage(loaded->w, loaded->h);
        } catch (const std::bad_alloc&) {
            image = nullptr;
        }
    }
    if (image != nullptr && !convertInto(*image, loaded)) {
        delete image;
        image = nullptr;
    }
    SDL_FreeSurface(loaded);
    return image;
}

}  // namespace

TxImage* kitLoadPictureFile(const char* fileName) {
    if (fileName == nullptr) {
        return nullptr;
    }
    return loadFrom(SDL_RWFromFile(fileName, "rb"));
}

TxImage* kitLoadPictureBytes(const void* bytes, std::size_t size) {
    if (bytes == nullptr || size == 0 || size > std::size_t(INT32_MAX)) {
        return nullptr;
    }
    return loadFrom(SDL_RWFromConstMem(bytes, int(size)));
}

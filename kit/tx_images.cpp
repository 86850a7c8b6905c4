// Off-screen images: making, loading, freeing, and block copies between any two images.
#include <SDL.h>

#include <cstdint>
#include <new>

#include "kit/bmp_header.h"
#include "kit/kit_state.h"
#include "kit/raster.h"
#include "kit/tx.h"

namespace {

// Largest side of an image the kit makes or loads.
constexpr int kMaxImageSide = 16384;

// A requested side in whole pixels: cut toward zero, then held within 1 .. kMaxImageSide
// (NaN counts as 1).
int imageSide(double value) {
    if (!(value >= 1.0)) {
        return 1;
    }
    if (value >= double(kMaxImageSide)) {
        return kMaxImageSide;
    }
    return int(value);
}

// A black image, or nullptr when memory runs out.
TxImage* newImage(int width, int height) {
    try {
        return new TxImage(width, height);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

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

}  // namespace

HDC txCreateCompatibleDC(double width, double height) {
    kitRequireReady("txCreateCompatibleDC");
    // Made outside the kit's lock: a new image is nobody else's yet.
    return newImage(imageSide(width), imageSide(height));
}

HDC txLoadImage(const char* fileName) {
    kitRequireReady("txLoadImage");
    if (fileName == nullptr) {
        return nullptr;
    }
    SDL_RWops* file = SDL_RWFromFile(fileName, "rb");
    if (file == nullptr) {
        return nullptr;
    }
    // The header is checked on the handle that is then loaded, before SDL sizes anything by it.
    const Sint64 fileSize = SDL_RWsize(file);
    unsigned char head[kBmpHeaderBytes];
    const std::size_t headLength = fileSize > 0 ? SDL_RWread(file, head, 1, sizeof head) : 0;
    if (fileSize <= 0 || !checkBmpHeader(head, headLength, std::uint64_t(fileSize)) ||
        SDL_RWseek(file, 0, RW_SEEK_SET) != 0) {
        SDL_RWclose(file);
        return nullptr;
    }
    SDL_Surface* loaded = SDL_LoadBMP_RW(file, 1);
    if (loaded == nullptr) {
        return nullptr;
    }
    TxImage* image = nullptr;
    if (loaded->w >= 1 && loaded->h >= 1 &&
        (long long)loaded->w * loaded->h <= kMaxPicturePixels) {
        image = newImage(loaded->w, loaded->h);
    }
    if (image != nullptr && !convertInto(*image, loaded)) {
        delete image;
        image = nullptr;
    }
    SDL_FreeSurface(loaded);
    return image;
}

void txDeleteDC(HDC image) {
    KitOperation op("txDeleteDC");
    if (image != nullptr && image != kit().canvas) {
        delete image;
    }
}

bool txBitBlt(HDC dest, double x, double y, double width, double height, HDC src,
              double xSource, double ySource) {
    KitOperation op("txBitBlt");
    if (dest == nullptr || src == nullptr) {
        return false;
    }
    raster::copyBlock(*dest, x, y, width, height, *src, xSource, ySource);
    return true;
}

bool txTransparentBlt(HDC dest, double x, double y, double width, double height, HDC src,
                      double xSource, double ySource, COLORREF transparent) {
    KitOperation op("txTransparentBlt");
    if (dest == nullptr || src == nullptr) {
        return false;
    }
    raster::copyBlockTransparent(*dest, x, y, width, height, *src, xSource, ySource,
                                 transparent);
    return true;
}

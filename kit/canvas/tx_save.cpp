// Saving an image as a PNG file: the pixels are copied under the kit's lock and handed to the
// files room, which writes them whole or not at all (kit/files/picture_file.h).
#include <vector>

#include "kit/canvas/kit_operation.h"
#include "kit/files/picture_file.h"
#include "kit/tx.h"

bool txSaveImage(HDC image, const char* fileName, std::string* why, std::string* savedAs) {
    kitRequireReady("txSaveImage");
    if (image == nullptr || fileName == nullptr || fileName[0] == '\0') {
        if (why != nullptr) *why = "No picture or no file name";
        return false;
    }
    // A copy taken under the kit's lock, so the window thread never sees the canvas half-read,
    // and encoded and written outside it.
    std::vector<COLORREF> pixels;
    int width = 0;
    int height = 0;
    {
        KitOperation op("txSaveImage");
        pixels = image->pixels;
        width = image->width;
        height = image->height;
    }
    std::string saved;
    std::string failure;
    if (!kitSavePngFile(pixels.data(), width, height, fileName, saved, failure)) {
        if (why != nullptr) *why = failure;
        return false;
    }
    if (savedAs != nullptr) *savedAs = saved;
    return true;
}

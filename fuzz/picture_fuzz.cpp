// Feeds arbitrary bytes to the picture loader as a file's content. Run it under a memory limit
// (-rss_limit_mb=100): whatever a header claims, nothing larger than the kit's bound may be
// allocated, nothing read or written out of bounds, and a picture that loads has the size its
// header gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kit/files/bmp_header.h"
#include "kit/files/picture_load.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto header = checkBmpHeader(data, size, size);
    TxImage* image = kitLoadPictureBytes(data, size);
    if (image != nullptr) {
        // Nothing loads that the check refused, and the image is what the header says.
        if (!header || image->width != header->width || image->height != header->height ||
            image->pixels.size() != std::size_t(image->width) * std::size_t(image->height)) {
            std::abort();
        }
        for (COLORREF pixel : image->pixels) {
            if ((pixel & 0xFF000000u) != 0) std::abort();  // the top byte stays 0
        }
        delete image;
    }
    return 0;
}

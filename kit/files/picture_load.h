// Reading a BMP picture into a new kit image, its header checked first (kit/files/bmp_header.h).
// Needs no window: txLoadImage adds the canvas-ready check, the fuzzer calls these directly.
#pragma once

#include <cstddef>

#include "kit/raster/image.h"

// The picture in the named file as a new image (the caller owns it), or nullptr when the file
// is missing, unreadable, refused by the header check, or memory runs out.
TxImage* kitLoadPictureFile(const char* fileName);
// The same for a file's bytes in memory.
TxImage* kitLoadPictureBytes(const void* bytes, std::size_t size);

// Draws shapes and copies blocks with coordinates taken from the fuzzer's bytes (any double:
// huge, negative, infinite, NaN) on small images: nothing may be written or read out of bounds
// and no arithmetic may overflow.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kit/raster/raster.h"

namespace {

struct ByteReader {
    const std::uint8_t* data;
    std::size_t size;

    double nextDouble() {
        double value = 0;
        std::size_t count = size < sizeof value ? size : sizeof value;
        std::memcpy(&value, data, count);
        data += count;
        size -= count;
        return value;
    }
    std::uint8_t nextByte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader in{data, size};
    TxImage image(37, 23);
    TxImage other(11, 29);
    while (in.size > 0) {
        std::uint8_t operation = in.nextByte();
        double a = in.nextDouble(), b = in.nextDouble(), c = in.nextDouble(), d = in.nextDouble();
        switch (operation % 5) {
            case 0: raster::line(image, a, b, c, d, 0x0000FF); break;
            case 1: raster::rectangle(image, a, b, c, d, 0x00FF00, 0xFF0000); break;
            case 2: raster::ellipse(image, a, b, c, d, 0xFFFFFF, CLR_INVALID); break;
            case 3:
                raster::copyBlock(image, a, b, c, d, other, in.nextDouble(), in.nextDouble());
                break;
            case 4:
                raster::copyBlockTransparent(other, a, b, c, d, image, in.nextDouble(),
                                             in.nextDouble(), 0x000000);
                break;
        }
    }
    return 0;
}

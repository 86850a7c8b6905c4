// Draws stroke bands with centres and radii taken from the fuzzer's bytes (any double: huge,
// negative, infinite, NaN) on a small image: nothing may be written out of bounds, no
// arithmetic may overflow, no band may cost more rows than the image has, and where the fast
// band and the per-pixel rule both run, they must agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kit/raster.h"
#include "kit/raster_band.h"

namespace {

double nextDouble(const std::uint8_t*& data, std::size_t& size) {
    double value = 0;
    const std::size_t count = size < sizeof value ? size : sizeof value;
    std::memcpy(&value, data, count);
    data += count;
    size -= count;
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TxImage fast(29, 17);
    TxImage reference(29, 17);
    while (size > 0) {
        const double x0 = nextDouble(data, size), y0 = nextDouble(data, size);
        const double x1 = nextDouble(data, size), y1 = nextDouble(data, size);
        const double radius = nextDouble(data, size);
        const std::uint64_t before = raster::workDone();
        raster::band(fast, x0, y0, x1, y1, radius, 0x00FF00);
        if (raster::workDone() - before > std::uint64_t(fast.height)) std::abort();
        raster::bandReference(reference, x0, y0, x1, y1, radius, 0x00FF00);
        if (fast.pixels != reference.pixels) std::abort();
    }
    return 0;
}

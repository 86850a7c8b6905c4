// Draws stroke bands with centres and radii taken from the fuzzer's bytes (any double: huge,
// negative, infinite, NaN) on a small image: nothing may be written out of bounds, no
// arithmetic may overflow, no band may cost more rows than the image has, and where the fast
// band and the per-pixel rule both run, they must agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kit/raster/raster.h"
#include "kit/raster/stroke_band.h"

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
        // Half the bands from small signed bytes (near and across the image's edges, where the
        // two rasterisers have most to agree on), half from raw doubles (hostile values).
        const std::uint8_t mode = *data;
        ++data, --size;
        double x0, y0, x1, y1, radius;
        if ((mode & 1) != 0) {
            auto small = [&](double scale) {
                if (size == 0) return 0.0;
                const auto byte = static_cast<std::int8_t>(*data);
                ++data, --size;
                return double(byte) * scale;
            };
            x0 = small(0.5), y0 = small(0.5), x1 = small(0.5), y1 = small(0.5);
            radius = small(0.25);
        } else {
            x0 = nextDouble(data, size), y0 = nextDouble(data, size);
            x1 = nextDouble(data, size), y1 = nextDouble(data, size);
            radius = nextDouble(data, size);
        }
        const std::uint64_t before = raster::workDone();
        raster::band(fast, x0, y0, x1, y1, radius, 0x00FF00);
        if (raster::workDone() - before > std::uint64_t(fast.height)) std::abort();
        raster::bandReference(reference, x0, y0, x1, y1, radius, 0x00FF00);
        if (fast.pixels != reference.pixels) std::abort();
    }
    return 0;
}

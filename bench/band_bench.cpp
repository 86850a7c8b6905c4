// What a stroke band costs on the 800 x 600 canvas, next to the dot it replaces
// (raster::ellipse of the same box) and a fill of the whole image (the bound a band may never
// pass), all measured in the same run:
//   - a brush dot (radius 1 and 200): band from a centre to itself  vs  ellipse
//   - a frame's hop of 40 px at radius 1, and a 330-px hop at radius 10
//   - hostile: radius 1e30 (also as an ellipse), and a pointer 1e9 away at radius 200  vs  fill
#include <benchmark/benchmark.h>

#include "kit/raster/image.h"
#include "kit/raster/raster.h"
#include "kit/raster/stroke_band.h"

namespace {

TxImage& canvas() {
    static TxImage image(800, 600);
    return image;
}

void BM_Band(benchmark::State& state, double x0, double y0, double x1, double y1, double r) {
    TxImage& image = canvas();
    for (auto _ : state) {
        raster::band(image, x0, y0, x1, y1, r, 0xFFFFFF);
        benchmark::ClobberMemory();
    }
}

void BM_EllipseDot(benchmark::State& state, double x, double y, double r) {
    TxImage& image = canvas();
    for (auto _ : state) {
        raster::ellipse(image, x - r, y - r, x + r, y + r, 0xFFFFFF, 0xFFFFFF);
        benchmark::ClobberMemory();
    }
}

void BM_Fill(benchmark::State& state) {
    TxImage& image = canvas();
    for (auto _ : state) {
        raster::fill(image, 0xFFFFFF);
        benchmark::ClobberMemory();
    }
}

BENCHMARK_CAPTURE(BM_EllipseDot, dot_r1, 200, 250, 1.0);
BENCHMARK_CAPTURE(BM_Band, dot_r1, 200, 250, 200, 250, 1.0);
BENCHMARK_CAPTURE(BM_EllipseDot, dot_r200, 200, 250, 200.0);
BENCHMARK_CAPTURE(BM_Band, dot_r200, 200, 250, 200, 250, 200.0);
BENCHMARK_CAPTURE(BM_Band, hop40_r1, 40, 250, 80, 250, 1.0);
BENCHMARK_CAPTURE(BM_Band, hop330_r10, 40, 100, 370, 400, 10.0);
BENCHMARK_CAPTURE(BM_EllipseDot, huge_radius, 200, 250, 1e30);
BENCHMARK_CAPTURE(BM_Band, huge_radius, 200, 250, 260, 300, 1e30);
BENCHMARK_CAPTURE(BM_Band, far_pointer_r200, 200, 250, 1e9, -1e9, 200.0);
BENCHMARK(BM_Fill);

}  // namespace

BENCHMARK_MAIN();

// Brush rasterisation on one core: BrushRaster::rasterize of a whole shape from an empty cache
// (as after opening a photo or memory pressure), at the canvas's 2048 × 1365 raster for a 3:2
// photo, and painting (points appended one at a time to the open stroke). Cases:
//   ordinary:  a 200-point wavy stroke at radius 0.04, and a wide one at radius 0.2 scribbled
//              across the frame five times;
//   hostile:   what a damaged or crafted recipe may hold and the reader still accepts: a stroke
//              zig-zagging between the frame's corners at radius 1 (200 and 11 000 points), the
//              same between the outermost accepted points (-4 … 5), 11 000 points at the
//              smallest radius, feathers 0 and 100, and 100, 1000 or 11 000 points strewn at
//              random (feathers 0, 50 and 100).
// Every case should stay under 50 ms. Run from the project root:
//   build/release/bench/masks/masks_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "pipeline/masks/BrushRaster.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kWidth = 2048;
constexpr int kHeight = 1365;
constexpr double kTop = double(kHeight) / kWidth; // the frame's top edge in mask units

core::MaskComponent brush(core::BrushStroke stroke)
{
    core::MaskComponent shape;
    shape.kind = core::MaskComponent::Kind::brush;
    shape.strokes.push_back(std::move(stroke));
    return shape;
}

core::BrushStroke wavy(double radius, int pointCount, int passes)
{
    core::BrushStroke stroke;
    stroke.radius = radius;
    for (int i = 0; i < pointCount; ++i) {
        const double t = double(i) / (pointCount - 1);
        const double along = std::fmod(t * passes, 2.0);
        stroke.points.push_back(0.1 + 0.8 * (along < 1 ? along : 2 - along));
        stroke.points.push_back(kTop * (0.5 + 0.3 * std::sin(t * 9.0 * passes)));
    }
    return stroke;
}

/// Back and forth between (x0, y0) and (x1, y1).
core::BrushStroke zigzag(double radius, double feather, int pointCount, double x0, double y0, double x1, double y1)
{
    core::BrushStroke stroke;
    stroke.radius = radius;
    stroke.feather = feather;
    for (int i = 0; i < pointCount; ++i) {
        const bool odd = i % 2 != 0;
        stroke.points.push_back(odd ? x1 : x0);
        stroke.points.push_back(odd ? y1 : y0);
    }
    return stroke;
}

void rasterizeFromEmpty(benchmark::State& state, const core::MaskComponent& shape)
{
    pipeline::BrushRaster cache;
    for (auto _ : state) {
        cache.removeAll();
        benchmark::DoNotOptimize(cache.rasterize(shape, kWidth, kHeight));
    }
    state.counters["dabs"] = benchmark::Counter(double(cache.dabsDrawn()) / double(state.iterations()));
}

void BM_OrdinaryStroke(benchmark::State& state)
{
    rasterizeFromEmpty(state, brush(wavy(0.04, 200, 1)));
}
BENCHMARK(BM_OrdinaryStroke)->Unit(benchmark::kMillisecond);

void BM_WideScribble(benchmark::State& state)
{
    rasterizeFromEmpty(state, brush(wavy(0.2, 1000, 5)));
}
BENCHMARK(BM_WideScribble)->Unit(benchmark::kMillisecond);

void BM_CornerZigzagRadiusOne(benchmark::State& state)
{
    rasterizeFromEmpty(state, brush(zigzag(1, 50, int(state.range(0)), 0, 0, 1, kTop)));
}
BENCHMARK(BM_CornerZigzagRadiusOne)->Arg(200)->Arg(11000)->Unit(benchmark::kMillisecond);

void BM_OutermostZigzagRadiusOne(benchmark::State& state)
{
    rasterizeFromEmpty(state, brush(zigzag(1, double(state.range(0)), 11000, -4, -4, 5, 5)));
}
BENCHMARK(BM_OutermostZigzagRadiusOne)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_OutermostZigzagSmallestRadius(benchmark::State& state)
{
    rasterizeFromEmpty(state, brush(zigzag(0.0005, double(state.range(0)), 11000, -4, -4, 5, 5)));
}
BENCHMARK(BM_OutermostZigzagSmallestRadius)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_CornerZigzagSmallestRadius(benchmark::State& state)
{
    rasterizeFromEmpty(state, brush(zigzag(0.0005, 50, 11000, 0, 0, 1, kTop)));
}
BENCHMARK(BM_CornerZigzagSmallestRadius)->Unit(benchmark::kMillisecond);

/// range(2) points strewn over the frame at radius range(0) / 10 000 and feather range(1):
/// every pass crosses pixels no other pass did. At 640 the radius is just past the widest the
/// lattice draws on whole pixels; 100 and 1000 points place tens of thousands of dabs each.
void BM_RandomScribble(benchmark::State& state)
{
    core::BrushStroke stroke;
    stroke.radius = double(state.range(0)) / 10000;
    stroke.feather = double(state.range(1));
    std::uint64_t seed = 12345;
    const auto uniform = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return double(seed >> 11) / double(1ull << 53);
    };
    for (long i = 0; i < state.range(2); ++i) {
        stroke.points.push_back(uniform());
        stroke.points.push_back(kTop * uniform());
    }
    rasterizeFromEmpty(state, brush(stroke));
}
BENCHMARK(BM_RandomScribble)
    ->ArgsProduct({{5, 100, 300, 1000, 3000}, {50}, {11000}})
    ->ArgsProduct({{100, 300, 640}, {0, 100}, {11000}})
    ->ArgsProduct({{35, 290}, {100}, {100, 1000}})
    ->Unit(benchmark::kMillisecond);

/// Painting: each iteration appends one point to the open stroke, as the mask tool does per
/// mouse move, and rasterises only what the new segment adds.
void BM_PaintOnePoint(benchmark::State& state)
{
    pipeline::BrushRaster cache;
    const core::BrushStroke path = wavy(double(state.range(0)) / 1000, 4000, 3);
    core::MaskComponent shape = brush(path);
    shape.strokes[0].points.assign(path.points.begin(), path.points.begin() + 2);
    cache.rasterize(shape, kWidth, kHeight);
    std::size_t next = 2;
    for (auto _ : state) {
        if (next == path.points.size()) {
            state.PauseTiming();
            shape.strokes[0].points.resize(2);
            cache.removeAll();
            cache.rasterize(shape, kWidth, kHeight);
            next = 2;
            state.ResumeTiming();
        }
        shape.strokes[0].points.push_back(path.points[next++]);
        shape.strokes[0].points.push_back(path.points[next++]);
        benchmark::DoNotOptimize(cache.rasterize(shape, kWidth, kHeight));
    }
}
BENCHMARK(BM_PaintOnePoint)->Arg(30)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

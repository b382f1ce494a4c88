// Open-to-sharp time of the quick preview: a model over one photo is loaded and the main queue is
// drained until its finished rendering is shown. Each iteration opens a fresh preview (its cache
// starts empty), as pressing Space does.
#include "browser/preview/PreviewModel.h"
#include "common/PatchedGradientDng.h"
#include "platform/MainQueue.h"
#include "support/TempFolder.h"
#include "../common/HangGuard.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

constexpr int kWindowPixels = 2560;

testing_support::TempFolder& folder()
{
    // Built on first use, so the folder exists before either photo is written into it, and both
    // photos share it.
    static testing_support::TempFolder temp;
    return temp;
}

const core::Photo& dngPhoto()
{
    // The lambda runs once per process, so the unedited and edited benchmarks read the same file.
    // It runs while the argument to openToSharp is evaluated, which keeps the writing out of the
    // timed loop.
    static const core::Photo photo = [] {
        const auto path = folder() / "bench24mp.dng";
        bench_common::writePatchedGradientDng(path);
        return core::Photo{.url = path, .name = "bench24mp", .isRaw = true};
    }();
    return photo;
}

/// 6000 × 4000 with gradients, patches and fine texture, so the decoder sees photo-like data.
const core::Photo& jpegPhoto()
{
    static const core::Photo photo = [] {
        QImage image(6000, 4000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            // Format_RGB32 keeps each pixel in 32 bits, which is what lets a scan line be written
            // as QRgb values.
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // The 500 px cells form diagonal stripes: (1000, 500) gives 2 + 1 = 3 and is a
                // patch, while (500, 500) gives 2 and keeps the gradient.
                const bool patch = (x / 500 + y / 500) % 3 == 0;
                const int texture = int(12 * std::sin(x * 0.37) * std::cos(y * 0.23));
                // The multiplication has to come first, since 180 / 6000 is 0 in integers. At x =
                // 3000 this gives 40 + 540000 / 6000 = 130.
                const int r = patch ? 180 : 40 + x * 180 / 6000;
                const int g = patch ? 90 : 40 + y * 180 / 4000;
                const int b = 80 + texture;
                row[x] = qRgb(std::clamp(r + texture, 0, 255), std::clamp(g + texture, 0, 255), std::clamp(b, 0, 255));
            }
        }
        const auto path = folder() / "bench24mp.jpg";
        image.save(QString::fromStdString(path.string()), "JPEG", 92);
        return core::Photo{.url = path, .name = "bench24mp"};
    }();
    return photo;
}

void openToSharp(benchmark::State& state, const core::Photo& photo, bool edited)
{
    browser::PreviewModel::Edits edits;
    if (edited) {
        core::Adjustments edit;
        edit.exposure = 0.5;
        edit.contrast = 20;
        edits.emplace(photo.url, edit);
    }
    const auto noPlaceholder = [](const core::Photo&, const std::optional<core::Adjustments>&, int) { return QImage(); };
    for (auto _ : state) {
        // Construction, loading, waiting and the model's destruction at the end of the body all
        // count towards the iteration.
        browser::PreviewModel model({photo}, 0, edits, kWindowPixels, {}, noPlaceholder);
        model.load();
        // The wait below ends only on a sharp or failed preview, so the guard is checked on each
        // turn.
        const bench::HangGuard guard("the preview");
        while (!model.isSharp() && !model.hasFailed()) {
            guard.check();
            // The model's results arrive through this queue, so this thread must drain it for
            // isSharp() to change. The nap after an empty drain avoids spinning, at the cost of
            // about 200 µs of uncertainty in the figure.
            if (platform::mainQueue().drain() == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (model.hasFailed())
            state.SkipWithError("the preview failed");
        benchmark::DoNotOptimize(model.image().constBits());
    }
}

void BM_JpegUnedited(benchmark::State& state) { openToSharp(state, jpegPhoto(), false); }
void BM_JpegEdited(benchmark::State& state) { openToSharp(state, jpegPhoto(), true); }
void BM_DngUnedited(benchmark::State& state) { openToSharp(state, dngPhoto(), false); }
void BM_DngEdited(benchmark::State& state) { openToSharp(state, dngPhoto(), true); }

} // namespace

// Real time is reported because this thread sleeps while it waits, and its own CPU time would miss
// that.
BENCHMARK(BM_JpegUnedited)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_JpegEdited)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DngUnedited)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DngEdited)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The canvas's quick preview against the session open it stands in for, on the largest test JPEG
// and a HEIC, fitted to a 2560 × 1600 canvas. Each round runs, one after the other: the preview
// alone, the open alone, then both at once as the editor starts them (the preview on its own
// queue, the open on the urgent one), timing each to its end. Five interleaved rounds; the table
// gives the medians in milliseconds, with the machine's cores and load average.
//
// Run from the project root: build/release/bench/preview/canvas_preview_bench [ROUNDS]
#include "canvas/QuickPreview.h"
#include "pipeline/session/DisplayScale.h"
#include "pipeline/session/PhotoSession.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kCanvasWidth = 2560;
constexpr double kCanvasHeight = 1600;

struct Sample {
    const char* label;
    core::Photo photo;
    double width, height;
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::ranges::sort(values);
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

/// Seconds of one preview; fails the run when there is none.
double timePreview(const Sample& sample)
{
    const auto start = std::chrono::steady_clock::now();
    const auto preview = canvas::quickPreview(sample.photo, {kCanvasWidth, kCanvasHeight});
    const double seconds = secondsSince(start);
    if (!preview) {
        std::fprintf(stderr, "no preview of %s\n", sample.label);
        std::exit(1);
    }
    return seconds;
}

double timeOpen(const Sample& sample)
{
    const double scale = pipeline::fittedDisplayScale(kCanvasWidth, kCanvasHeight, sample.width, sample.height).value_or(1);
    const auto start = std::chrono::steady_clock::now();
    auto opened = pipeline::PhotoSession::open(sample.photo, {}, false, [] { return false; }, scale);
    const double seconds = secondsSince(start);
    if (!opened || !*opened) {
        std::fprintf(stderr, "no session of %s\n", sample.label);
        std::exit(1);
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::vector<Sample> samples = {
        {"JPEG 5184 x 3456", {.url = "../shared/testdata/jpeg/canon_eos_1300d.jpg", .name = "canon_eos_1300d"}, 5184, 3456},
        {"HEIC 4032 x 3024", {.url = "../shared/testdata/heic/samsung_sm_g975f.heic", .name = "samsung_sm_g975f"}, 4032, 3024},
    };
    std::printf("cores %u, load average before %s\n", std::thread::hardware_concurrency(), loadAverage().c_str());
    std::printf("%-18s %12s %12s %16s %16s\n", "photo", "preview", "open", "preview (both)", "open (both)");
    for (const Sample& sample : samples) {
        std::vector<double> preview, open, previewBoth, openBoth;
        timePreview(sample); // the file in the page cache, the decoders' tables built
        timeOpen(sample);
        for (int round = 0; round < rounds; ++round) {
            preview.push_back(timePreview(sample));
            open.push_back(timeOpen(sample));
            auto previewRun = std::async(std::launch::async, [&] { return timePreview(sample); });
            auto openRun = std::async(std::launch::async, [&] { return timeOpen(sample); });
            previewBoth.push_back(previewRun.get());
            openBoth.push_back(openRun.get());
        }
        std::printf("%-18s %12.0f %12.0f %16.0f %16.0f\n", sample.label, 1000 * median(preview), 1000 * median(open),
                    1000 * median(previewBoth), 1000 * median(openBoth));
    }
    std::printf("load average after %s; medians of %d interleaved rounds, milliseconds\n", loadAverage().c_str(), rounds);
    return 0;
}

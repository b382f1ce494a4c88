// 200 photos through the thumbnail loader at bucket 320: the test photos hard-linked under many
// names (each name is a photo of its own to the caches) plus generated 24 MP DNGs without an
// embedded preview, so that RAW files take the reduced decode.
#include "pipeline/thumbnails/ThumbnailLoader.h"

#include "support/DngWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kPhotos = 200;
// These names come first in the list; the copied test photos fill the remaining 160.
constexpr int kDngNames = 40;
const fs::path kWork = fs::temp_directory_path() / "vellomarine-thumbnails-bench";

std::vector<core::Photo> benchPhotos()
{
    static const std::vector<core::Photo> photos = [] {
        // Clears what an earlier process left here, its thumbnail cache included, since the path
        // is the same for every run.
        fs::remove_all(kWork);
        const fs::path folder = kWork / "photos";
        fs::create_directories(folder);
        std::vector<fs::path> originals;
        for (const char* kind : {"jpeg", "heic", "tiff"})
            for (const auto& entry : fs::directory_iterator(fs::path("../shared/testdata") / kind)) {
                // Hard links cannot cross file systems, so the test photos are first copied to the
                // one that holds the links.
                const fs::path copy = kWork / entry.path().filename();
                fs::copy_file(entry.path(), copy);
                originals.push_back(copy);
            }
        testing_support::DngSpec spec;
        spec.width = 6000;
        spec.height = 4000;
        spec.scene = [](int x, int y) { return testing_support::SceneColour{x / 6000.0, y / 4000.0, 0.3}; };
        testing_support::writeBayerDng(kWork / "generated.dng", spec);
        std::vector<core::Photo> list;
        for (int i = 0; i < kDngNames; ++i) {
            const fs::path name = folder / ("dng" + std::to_string(i) + ".dng");
            // All the DNG names share one file's data, so 40 large photos take the disk space of
            // one.
            fs::create_hard_link(kWork / "generated.dng", name);
            list.push_back(*core::Photo::fromDirectoryEntry(name, folder));
        }
        // Cycles through the originals until the list holds 200 photos. The counter in front of
        // the file name keeps repeats apart: with 10 originals, the first would come back as
        // "10-…" after "0-…". At least one original is needed for the modulo.
        for (int i = 0; list.size() < kPhotos; ++i) {
            const fs::path& original = originals[i % originals.size()];
            const fs::path name = folder / (std::to_string(i) + "-" + original.filename().string());
            fs::create_hard_link(original, name);
            list.push_back(*core::Photo::fromDirectoryEntry(name, folder));
        }
        return list;
    }();
    return photos;
}

// Every loader made here uses the same disk folder, so a benchmark starts cold only if it removes
// that folder before calling this.
std::shared_ptr<pipeline::ThumbnailLoader> makeLoader()
{
    pipeline::ThumbnailLoader::Options options;
    options.folder = kWork / "cache" / "Thumbnails";
    options.trimAtStart = false;
    return pipeline::ThumbnailLoader::make(std::move(options));
}

// Seconds until every photo is answered; `answered` counts thumbnails (not failures).
double loadAll(pipeline::ThumbnailLoader& loader, const std::vector<core::Photo>& photos, int& answered)
{
    // The callbacks hold references to these locals and to `answered`, so this function must not
    // return before the last callback has run; the wait at the end sees to that.
    std::mutex mutex;
    std::condition_variable done;
    std::size_t finished = 0;
    answered = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < photos.size(); ++i)
        loader.load(photos[i], std::nullopt, 320, static_cast<int>(i), [&](std::optional<pipeline::Thumb> thumb) {
            std::lock_guard lock(mutex);
            ++finished;
            answered += thumb ? 1 : 0;
            // Notifying while the lock is held keeps the waiter from returning, and destroying the
            // condition variable, in the middle of this call.
            done.notify_all();
        });
    std::unique_lock lock(mutex);
    // The count must land exactly on the number of photos, so the loader has to call back once per
    // request, failures included. An empty list passes at once.
    done.wait(lock, [&] { return finished == photos.size(); });
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Finds the line that starts with `field`, which must include the colon, and parses what follows.
// For "VmHWM:   20480 kB", stol skips the blanks, stops at the unit and gives 20480. Returns -1
// when no line matches.
long statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::char_traits<char>::length(field)));
    return -1;
}

long peakResidentKiB()
{
    // The kernel's high-water mark of resident memory, counted since the process began or since
    // resetPeakResident() last ran.
    return statusKiB("VmHWM:");
}

// What the process holds before the loader starts: the peak's floor.
long residentKiB()
{
    return statusKiB("VmRSS:");
}

void resetPeakResident()
{
    // On Linux, writing 5 here sets the peak back to the current resident size. The temporary
    // stream is flushed and closed at the end of the statement, so the reset is done before the
    // function returns.
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_ThumbnailsCold(benchmark::State& state)
{
    // The photos are prepared before the loop, so writing the DNG and making the links is not part
    // of the figures.
    const auto photos = benchPhotos();
    for (auto _ : state) {
        // The order matters: the cache goes before the loader exists, and the peak is reset before
        // the starting size is read, so that the peak covers this load and not the preparation.
        fs::remove_all(kWork / "cache");
        resetPeakResident();
        state.counters["start_MiB"] = residentKiB() / 1024.0;
        auto loader = makeLoader();
        int answered = 0;
        const double seconds = loadAll(*loader, photos, answered);
        // Only the time measured by loadAll is reported; removing the cache and making the loader
        // are left out.
        state.SetIterationTime(seconds);
        state.counters["photos_per_s"] = photos.size() / seconds;
        state.counters["answered"] = answered;
        state.counters["peak_MiB"] = peakResidentKiB() / 1024.0;
    }
}
BENCHMARK(BM_ThumbnailsCold)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The JPEG names alone, cold: the figure compare.sh sets beside vipsthumbnail's.
void BM_ThumbnailsColdJpeg(benchmark::State& state)
{
    // The comparison is exact and case-sensitive, so names ending in ".jpeg" or ".JPG" are not
    // taken.
    std::vector<core::Photo> jpegs;
    for (const auto& photo : benchPhotos())
        if (photo.url.extension() == ".jpg")
            jpegs.push_back(photo);
    for (auto _ : state) {
        fs::remove_all(kWork / "cache");
        auto loader = makeLoader();
        int answered = 0;
        const double seconds = loadAll(*loader, jpegs, answered);
        state.SetIterationTime(seconds);
        state.counters["photos"] = static_cast<double>(jpegs.size());
        state.counters["photos_per_s"] = jpegs.size() / seconds;
    }
}
BENCHMARK(BM_ThumbnailsColdJpeg)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The names of one format alone, cold, with their peak: which decodes the lane's memory goes to.
void BM_ThumbnailsColdOfFormat(benchmark::State& state, const std::string& extension)
{
    std::vector<core::Photo> subset;
    for (const auto& photo : benchPhotos())
        if (photo.url.extension() == extension)
            subset.push_back(photo);
    for (auto _ : state) {
        // Repeated for each repetition, since the previous one left its thumbnails on disk.
        fs::remove_all(kWork / "cache");
        resetPeakResident();
        state.counters["start_MiB"] = residentKiB() / 1024.0;
        auto loader = makeLoader();
        int answered = 0;
        const double seconds = loadAll(*loader, subset, answered);
        state.SetIterationTime(seconds);
        state.counters["photos"] = static_cast<double>(subset.size());
        state.counters["photos_per_s"] = subset.size() / seconds;
        state.counters["peak_MiB"] = peakResidentKiB() / 1024.0;
    }
}
// The second argument becomes part of the benchmark's name; the third is passed as `extension` and
// must include the dot.
BENCHMARK_CAPTURE(BM_ThumbnailsColdOfFormat, heic, std::string(".heic"))
    ->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ThumbnailsColdOfFormat, dng, std::string(".dng"))
    ->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ThumbnailsColdOfFormat, jpeg, std::string(".jpg"))
    ->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Unlike the cold benchmarks, this one leaves the cache folder in place, so its result depends on
// what ran before it.
void BM_ThumbnailsWarmFromDisk(benchmark::State& state)
{
    const auto photos = benchPhotos();
    for (auto _ : state) {
        auto loader = makeLoader(); // a fresh loader: empty memory tier, the disk tier of the cold run
        int answered = 0;
        state.SetIterationTime(loadAll(*loader, photos, answered));
        state.counters["answered"] = answered;
    }
}
BENCHMARK(BM_ThumbnailsWarmFromDisk)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ThumbnailsFromMemory(benchmark::State& state)
{
    const auto photos = benchPhotos();
    auto loader = makeLoader();
    int answered = 0;
    // An untimed pass through the same loader that the loop then reuses; a new loader per
    // iteration would lose the memory tier being measured.
    loadAll(*loader, photos, answered);
    for (auto _ : state) {
        const double seconds = loadAll(*loader, photos, answered);
        // A pass of 2 ms over 200 photos is reported as 10 µs. The library chooses the iteration
        // count from these divided times, so the loop really runs about 200 times longer than the
        // total it adds up.
        state.SetIterationTime(seconds / photos.size()); // per load
    }
}
BENCHMARK(BM_ThumbnailsFromMemory)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

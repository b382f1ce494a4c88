// A folder of 50 000 photos, stage by stage, as a warm and a cold start meet it:
//   CacheDecode      the folder's metadata cache (50 000 records, about 12 MB) read and decoded;
//                    CacheDecodeDom decodes it as a whole JSON document first, for comparison
//   FolderListing    the folder listed into photos (one directory pass, one statx per entry)
//   CacheSplit       the listed photos split into valid cached records and photos to read
//   NameOrder        the listing's name keys and order, made in the first phase on all cores
//   NameRanks        the main thread's ranking of the photos by name: /0 makes every key there,
//                    /1 takes the order the first phase made
//   FirstPhase       the whole first phase of a load: listing, edit files, cache
//   FirstMerge       a new library store from adding the folder until its grid list holds every
//                    photo (first phase and first merge), with a warm cache; heap_per_photo is the
//                    heap the store keeps per photo once the whole load has merged
//   Reads*           per-file metadata reads of photos with distinct capture dates, cold (their
//                    pages dropped from the page cache first) or warm, one at a time: the library's
//                    reader, the general file-based way JPEGs took before (*FromFile), and
//                    `exiv2 -pa` over the same files (when the command is installed)
//   FourLanesCold    the library's parallel read of every photo, four at once, cold
// The folders are made under the temporary folder on first use (ScaleFixture.h). The distinct
// copies number VELLOMARINE_SCALE_DISTINCT (default 3000; 50000 measures the whole cold folder,
// about 15 GB of disk). Run from the project root:
//   build/release/bench/folder_load/folder_scale_bench

#include "ScaleFixture.h"

#include "core/PhotoMeta.h"
#include "core/settings/SettingsStore.h"
#include "library/LibraryStore.h"
#include "library/grid/ListingNameOrder.h"
#include "library/grid/NameOrder.h"
#include "library/grid/PhotoSorting.h"
#include "library/loading/FolderListing.h"
#include "library/loading/FolderLoad.h"
#include "library/metadata/MetadataCache.h"
#include "library/metadata/PhotoMetaReader.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"
#include "../common/HangGuard.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int kPhotoCount = 50'000;

int distinctCount()
{
    const char* value = std::getenv("VELLOMARINE_SCALE_DISTINCT");
    return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : 3'000;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

library::FolderExpectation anyDevice() { return {}; }

fs::path cacheFolder()
{
    static const fs::path folder = [] {
        const fs::path path = scale_fixture::root() / "Cache";
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

const std::vector<core::Photo>& listedPhotos()
{
    static const std::vector<core::Photo> photos =
        library::listFolder(scale_fixture::linkedFolder(kPhotoCount), anyDevice())->photos;
    return photos;
}

/// A valid record for every listed photo, as the reader makes them, each with its own date; the
/// cache file written from them the way the library writes it.
fs::path writeCacheFile()
{
    static const fs::path file = [] {
        const fs::path folder = scale_fixture::linkedFolder(kPhotoCount);
        nlohmann::json json = nlohmann::json::object();
        int index = 0;
        for (const core::Photo& photo : listedPhotos()) {
            core::PhotoMeta meta;
            meta.taken = core::Date{1262304000.0 + index * 3607.0};
            meta.width = 1280;
            meta.height = 960;
            meta.mtime = photo.modified.secondsSince1970;
            meta.size = photo.fileSize;
            meta.schemaVersion = core::PhotoMeta::kSchemaVersion;
            meta.camera = index % 3 == 0 ? "Canon EOS 450D" : "NIKON Z 6";
            meta.lens = "EF70-200mm f/2.8L IS USM";
            meta.focalLength = 100 + index % 50;
            meta.iso = 100 << (index % 5);
            meta.aperture = 4.5;
            meta.shutter = 0.001;
            meta.focal35 = 160;
            json[photo.url.filename().string()] = core::toJson(meta);
            ++index;
        }
        const fs::path path = library::metadataCacheFile(cacheFolder(), folder);
        std::ofstream(path, std::ios::binary) << json.dump();
        return path;
    }();
    return file;
}

void addContext(benchmark::State& state)
{
    state.SetLabel(scale_fixture::machineLine());
}

void CacheDecode(benchmark::State& state)
{
    const fs::path file = writeCacheFile();
    const fs::path folder = scale_fixture::linkedFolder(kPhotoCount);
    std::size_t records = 0;
    for (auto _ : state) {
        const auto entries = library::readMetadataCacheEntries(cacheFolder(), folder);
        records = entries.size();
        benchmark::DoNotOptimize(entries);
    }
    if (records != std::size_t(kPhotoCount))
        state.SkipWithError("the cache did not decode");
    state.counters["records"] = double(records);
    state.counters["file_mb"] = double(fs::file_size(file)) / 1e6;
    addContext(state);
}

/// The whole document first, then each record from it.
void CacheDecodeDom(benchmark::State& state)
{
    const fs::path file = writeCacheFile();
    std::size_t records = 0;
    for (auto _ : state) {
        std::ifstream stream(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(stream)), {});
        const nlohmann::json json = nlohmann::json::parse(bytes, nullptr, false);
        std::map<std::string, core::PhotoMeta> entries;
        for (const auto& [name, value] : json.items())
            entries.emplace(name, *core::photoMetaFromJson(value));
        records = entries.size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["records"] = double(records);
    addContext(state);
}

void FolderListing(benchmark::State& state)
{
    const fs::path folder = scale_fixture::linkedFolder(kPhotoCount);
    std::size_t photos = 0;
    for (auto _ : state) {
        const auto listing = library::listFolder(folder, anyDevice());
        photos = listing ? listing->photos.size() : 0;
        benchmark::DoNotOptimize(listing);
    }
    if (photos != std::size_t(kPhotoCount))
        state.SkipWithError("the folder did not list");
    state.counters["photos"] = double(photos);
    addContext(state);
}

void CacheSplit(benchmark::State& state)
{
    writeCacheFile();
    const auto entries = library::readMetadataCacheEntries(cacheFolder(), scale_fixture::linkedFolder(kPhotoCount));
    std::size_t valid = 0;
    for (auto _ : state) {
        const auto split = library::splitByCache(entries, listedPhotos());
        valid = split.valid.size();
        benchmark::DoNotOptimize(split);
    }
    if (valid != std::size_t(kPhotoCount))
        state.SkipWithError("cached records were not taken");
    addContext(state);
}

void NameOrder(benchmark::State& state)
{
    const auto listing = std::make_shared<const std::vector<core::Photo>>(listedPhotos());
    for (auto _ : state)
        benchmark::DoNotOptimize(library::makeListingNameOrder(listing));
    addContext(state);
}

void NameRanks(benchmark::State& state)
{
    const auto listing = std::make_shared<const std::vector<core::Photo>>(listedPhotos());
    const fs::path folder = scale_fixture::linkedFolder(kPhotoCount);
    library::PathMap<std::shared_ptr<const std::vector<core::Photo>>> byFolder{{folder, listing}};
    library::PathMap<std::shared_ptr<const library::ListingNameOrder>> made;
    if (state.range(0) != 0)
        made.emplace(folder, library::makeListingNameOrder(listing));
    library::NameOrder names;
    for (auto _ : state)
        benchmark::DoNotOptimize(library::computeNameRanks(byFolder, names, made));
    addContext(state);
}

void FirstPhase(benchmark::State& state)
{
    writeCacheFile();
    library::LoadServices services;
    services.io = platform::SerialQueue::make("bench.sidecars", platform::QualityOfService::utility);
    services.sidecar = core::Sidecar(scale_fixture::root() / "Sandbox");
    services.favoritesFile = library::FavoritesFile(services.sidecar);
    services.metadataCacheFolder = cacheFolder();
    services.expectation = [](std::optional<dev_t> device) { return library::FolderExpectation{device, {}, {}}; };
    library::FolderLoadRequest request;
    request.folder = scale_fixture::linkedFolder(kPhotoCount);
    request.cancellation = core::Cancellation::make();
    std::size_t cached = 0;
    for (auto _ : state) {
        const auto result = library::runFirstPhase(request, services);
        cached = result ? result->merge.cachedMeta.size() : 0;
        benchmark::DoNotOptimize(result);
    }
    if (cached != std::size_t(kPhotoCount))
        state.SkipWithError("the first phase missed the cache");
    addContext(state);
}

std::size_t heapInUse() { return mallinfo2().uordblks; }

void FirstMerge(benchmark::State& state)
{
    writeCacheFile();
    const fs::path folder = scale_fixture::linkedFolder(kPhotoCount);
    auto settings = core::SettingsStore::makeInMemory("folder-scale-bench");
    for (auto _ : state) {
        const std::size_t heapBefore = heapInUse();
        library::LibraryStore::Setup setup;
        setup.settings = settings.get();
        setup.sidecar = core::Sidecar(scale_fixture::root() / "Sandbox");
        setup.metadataCacheFolder = cacheFolder();
        setup.physicalMemoryBytes = 8ULL << 30;
        setup.expectation = [](std::optional<dev_t> device) { return library::FolderExpectation{device, {}, {}}; };
        setup.watchMounts = false;
        setup.throttleForEditing = [](bool) {};
        auto store = std::make_unique<library::LibraryStore>(setup);
        const auto start = std::chrono::steady_clock::now();
        store->addFolder(folder);
        double shown = 0;
        const bench::HangGuard guard("the folder load");
        while (store->isLoading()) {
            guard.check();
            if (platform::mainQueue().drain() == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            if (shown == 0 && store->visible().size() == std::size_t(kPhotoCount))
                shown = seconds(start);
        }
        const double all = seconds(start);
        state.SetIterationTime(shown);
        state.counters["grid_ms"] = shown * 1000;
        state.counters["all_merged_ms"] = all * 1000;
        state.counters["heap_per_photo"] = double(heapInUse() - heapBefore) / kPhotoCount;
        if (store->meta().size() != std::size_t(kPhotoCount))
            state.SkipWithError("records are missing");
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024;
    addContext(state);
}

std::vector<core::Photo> distinctPhotos()
{
    const int count = distinctCount();
    const fs::path folder = scale_fixture::distinctFolder(count);
    std::vector<core::Photo> photos;
    for (const fs::path& file : scale_fixture::photoFiles(folder, count))
        photos.push_back(*core::Photo::fromDirectoryEntry(file, folder));
    return photos;
}

std::vector<fs::path> urls(const std::vector<core::Photo>& photos)
{
    std::vector<fs::path> files;
    for (const core::Photo& photo : photos)
        files.push_back(photo.url);
    return files;
}

template <typename Read>
void timeReads(benchmark::State& state, bool cold, Read read)
{
    const auto photos = distinctPhotos();
    const auto files = urls(photos);
    if (!cold) {
        for (const core::Photo& photo : photos)
            read(photo);
    }
    std::size_t records = 0;
    for (auto _ : state) {
        if (cold)
            scale_fixture::evictFromPageCache(files);
        const auto start = std::chrono::steady_clock::now();
        records = 0;
        for (const core::Photo& photo : photos)
            records += read(photo) ? 1 : 0;
        const double elapsed = seconds(start);
        state.SetIterationTime(elapsed);
        state.counters["ms_per_file"] = elapsed * 1000 / double(photos.size());
    }
    if (records != photos.size())
        state.SkipWithError("some photo gave no record");
    state.counters["files"] = double(photos.size());
    addContext(state);
}

void ReadsCold(benchmark::State& state)
{
    timeReads(state, true, [](const core::Photo& photo) { return library::readPhotoMeta(photo); });
}

void ReadsWarm(benchmark::State& state)
{
    timeReads(state, false, [](const core::Photo& photo) { return library::readPhotoMeta(photo); });
}

/// The general way, which JPEGs took before: the header probe, then exiv2 reading the file.
void ReadsColdFromFile(benchmark::State& state)
{
    timeReads(state, true, [](const core::Photo& photo) { return library::readPhotoMetaFromFile(photo); });
}

void ReadsWarmFromFile(benchmark::State& state)
{
    timeReads(state, false, [](const core::Photo& photo) { return library::readPhotoMetaFromFile(photo); });
}

/// `exiv2 -q -pa` over all files in one run, printing to /dev/null.
double runExiv2PrintAll(const std::vector<fs::path>& files)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<std::string> arguments{"exiv2", "-q", "-pa"};
        for (const fs::path& file : files)
            arguments.push_back(file.string());
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (std::freopen("/dev/null", "w", stdout) == nullptr)
            ::_exit(126);
        ::execv("/usr/bin/exiv2", argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return seconds(start);
}

void Exiv2PrintAll(benchmark::State& state, bool cold)
{
    if (::access("/usr/bin/exiv2", X_OK) != 0) {
        state.SkipWithError("the exiv2 command is not installed");
        return;
    }
    const auto files = urls(distinctPhotos());
    if (!cold)
        runExiv2PrintAll(files);
    for (auto _ : state) {
        if (cold)
            scale_fixture::evictFromPageCache(files);
        const double elapsed = runExiv2PrintAll(files);
        state.SetIterationTime(elapsed);
        state.counters["ms_per_file"] = elapsed * 1000 / double(files.size());
    }
    state.counters["files"] = double(files.size());
    addContext(state);
}

void Exiv2PrintAllCold(benchmark::State& state) { Exiv2PrintAll(state, true); }
void Exiv2PrintAllWarm(benchmark::State& state) { Exiv2PrintAll(state, false); }

void FourLanesCold(benchmark::State& state)
{
    const auto photos = distinctPhotos();
    const auto files = urls(photos);
    const fs::path folder = photos.front().url.parent_path();
    std::size_t records = 0;
    for (auto _ : state) {
        scale_fixture::evictFromPageCache(files);
        fs::remove(library::metadataCacheFile(cacheFolder(), folder));
        const auto start = std::chrono::steady_clock::now();
        records = library::readMissingMetadataFiles(cacheFolder(), folder, {}, photos, nullptr).size();
        const double elapsed = seconds(start);
        state.SetIterationTime(elapsed);
        state.counters["ms_per_file"] = elapsed * 1000 / double(photos.size());
        state.counters["s_per_50000"] = elapsed * 50'000 / double(photos.size());
    }
    if (records != photos.size())
        state.SkipWithError("some photo gave no record");
    state.counters["files"] = double(photos.size());
    addContext(state);
}

} // namespace

BENCHMARK(CacheDecode)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(CacheDecodeDom)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FolderListing)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(CacheSplit)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(NameOrder)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(NameRanks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(FirstPhase)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(FirstMerge)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReadsCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ReadsWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReadsColdFromFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ReadsWarmFromFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Exiv2PrintAllCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Exiv2PrintAllWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FourLanesCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();

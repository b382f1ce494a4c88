// Loading one folder of 10 000 small JPEGs carrying the full EXIF of the test photos (made here,
// once, under the temporary folder), through the library store as the application does:
//   ColdLoad   no metadata cache: the listing, then every file's metadata read and the cache written;
//   WarmLoad   a valid cache: the listing and one cache read, no photo file opened;
//   Exiv2PrintAll  the same files through exiv2 as `exiv2 -pa` reads and prints them, in this
//              process on one thread;
//   Exiv2Command   `exiv2 -pa` itself over all files in one run, when the command is installed.
// Counters: listing_ms (until the grid could show the photos), all_ms (until every record is in),
// peak_rss_mb (the process's peak resident memory so far). Both loads run with the operating
// system's file cache warm, as does the baseline. Run from the project root:
//   build/release/bench/folder_load/folder_load_bench --benchmark_repetitions=3

#include "core/settings/SettingsStore.h"
#include "library/LibraryStore.h"
#include "library/metadata/MetadataCache.h"
#include "platform/MainQueue.h"
#include "../common/HangGuard.h"

#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>
#include <turbojpeg.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kPhotoCount = 10'000;

const fs::path& benchRoot()
{
    static const fs::path root = fs::temp_directory_path() / "vellomarine-folder-load-bench";
    return root;
}

fs::path photoFolder() { return benchRoot() / "Photos"; }

std::string smallJpeg(int width, int height)
{
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height * 3));
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 7);
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(handle, pixels.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_420, 85, 0);
    std::string bytes(reinterpret_cast<const char*>(jpeg), size);
    tjFree(jpeg);
    tjDestroy(handle);
    return bytes;
}

/// One small JPEG per test photo, each carrying that photo's whole EXIF block.
std::vector<fs::path> makeTemplates(const fs::path& folder)
{
    std::vector<fs::path> templates;
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator("../shared/testdata/jpeg")) {
        const fs::path target = folder / entry.path().filename();
        std::ofstream(target, std::ios::binary) << smallJpeg(160, 120);
        auto source = Exiv2::ImageFactory::open(entry.path().string());
        source->readMetadata();
        auto image = Exiv2::ImageFactory::open(target.string());
        image->setExifData(source->exifData());
        image->writeMetadata();
        templates.push_back(target);
    }
    return templates;
}

/// The photo folder, generated on first use (and again when it is incomplete).
std::vector<fs::path> photoFiles()
{
    static const std::vector<fs::path> files = [] {
        std::vector<fs::path> names;
        for (int i = 0; i < kPhotoCount; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%05d.jpg", i);
            names.push_back(photoFolder() / name);
        }
        if (fs::exists(names.back()))
            return names;
        fs::remove_all(benchRoot());
        const auto templates = makeTemplates(benchRoot() / "Templates");
        fs::create_directories(photoFolder());
        for (int i = 0; i < kPhotoCount; ++i)
            fs::copy_file(templates[static_cast<std::size_t>(i) % templates.size()], names[static_cast<std::size_t>(i)]);
        return names;
    }();
    return files;
}

double peakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct LoadTimes {
    double listingSeconds = 0;
    double allSeconds = 0;
};

/// Adds the photo folder to a new `store` and drains the main queue until the load has merged.
LoadTimes timeLoad(library::LibraryStore& store)
{
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    store.addFolder(photoFolder());
    LoadTimes times;
    bool listed = false;
    const bench::HangGuard guard("the folder load");
    while (store.isLoading()) {
        guard.check();
        if (platform::mainQueue().drain() == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        if (!listed && store.visible().size() == kPhotoCount && !store.photosByFolder().empty()) {
            listed = true;
            times.listingSeconds = elapsed();
        }
    }
    times.allSeconds = elapsed();
    return times;
}

struct BenchLibrary {
    std::shared_ptr<core::SettingsStore> settings = core::SettingsStore::makeInMemory("folder-load-bench");
    fs::path cacheFolder = benchRoot() / "Cache";
    std::unique_ptr<library::LibraryStore> store;

    BenchLibrary()
    {
        fs::create_directories(cacheFolder);
        library::LibraryStore::Setup setup;
        setup.settings = settings.get();
        setup.sidecar = core::Sidecar(benchRoot() / "Sandbox");
        setup.metadataCacheFolder = cacheFolder;
        setup.physicalMemoryBytes = 8ULL << 30;
        setup.expectation = [](std::optional<dev_t> device) { return library::FolderExpectation{device, {}, {}}; };
        setup.watchMounts = false;
        store = std::make_unique<library::LibraryStore>(setup);
    }

    void dropCache() { fs::remove(library::metadataCacheFile(cacheFolder, photoFolder())); }
};

void report(benchmark::State& state, const LoadTimes& times)
{
    state.SetIterationTime(times.allSeconds);
    state.counters["listing_ms"] = times.listingSeconds * 1000;
    state.counters["all_ms"] = times.allSeconds * 1000;
    state.counters["peak_rss_mb"] = peakResidentMegabytes();
}

void ColdLoad(benchmark::State& state)
{
    photoFiles();
    for (auto _ : state) {
        BenchLibrary library;
        library.dropCache();
        report(state, timeLoad(*library.store));
        if (library.store->meta().size() != kPhotoCount)
            state.SkipWithError("not every photo has a record");
    }
}

/// A second launch: a new store, the cache file already written.
void WarmLoad(benchmark::State& state)
{
    photoFiles();
    {
        BenchLibrary first;
        timeLoad(*first.store);
    }
    for (auto _ : state) {
        BenchLibrary library;
        report(state, timeLoad(*library.store));
        if (library.store->meta().size() != kPhotoCount)
            state.SkipWithError("not every photo has a record");
    }
}

/// What `exiv2 -pa` does per file: read everything, print every Exif, IPTC and XMP line.
void Exiv2PrintAll(benchmark::State& state)
{
    const auto files = photoFiles();
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::size_t printed = 0;
        for (const fs::path& file : files) {
            auto image = Exiv2::ImageFactory::open(file.string());
            image->readMetadata();
            std::ostringstream out;
            for (const auto& datum : image->exifData())
                out << datum.key() << ' ' << datum.typeName() << ' ' << datum.count() << ' ' << datum.print(&image->exifData()) << '\n';
            for (const auto& datum : image->iptcData())
                out << datum.key() << ' ' << datum.print() << '\n';
            for (const auto& datum : image->xmpData())
                out << datum.key() << ' ' << datum.print() << '\n';
            printed += out.str().size();
        }
        benchmark::DoNotOptimize(printed);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void Exiv2Command(benchmark::State& state)
{
    const auto files = photoFiles();
    if (::access("/usr/bin/exiv2", X_OK) != 0) {
        state.SkipWithError("the exiv2 command is not installed");
        return;
    }
    for (auto _ : state) {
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
            std::freopen("/dev/null", "w", stdout);
            ::execv("/usr/bin/exiv2", argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

} // namespace

BENCHMARK(ColdLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(WarmLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Exiv2PrintAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Exiv2Command)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();

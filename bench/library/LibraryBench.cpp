// The grid's data on a large library, through the library store as the application drives it:
//   SearchKeystroke  one keystroke in the search field over 50 000 photos (the query changes, the
//                    sorted scope is cached, each photo's search text is cached): the visible list
//                    is rebuilt. Runs pinned to one core. Arg 0 types a file-name prefix
//                    ("img_4" → "img_42"), arg 1 a word no photo has (every photo is scanned).
//   FilterChange     the filter panel's choice changes over the same 50 000 photos: arg 0 between
//                    no filter and one that every photo passes (all shown each time), arg 1
//                    between that filter and one no photo passes (none shown).
//   Paste            pasting adjustments to 1 000 photos: the main thread's share (merge, one
//                    commit, queueing the writes); the writes themselves run on the sidecar queue
//                    outside the timing.
// The photos (hard links to one small JPEG) are made once under the temporary folder. Run from
// the project root: build/release/bench/library/library_bench

#include "core/settings/SettingsStore.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"
#include "../common/HangGuard.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <sched.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int kPhotoCount = 50'000;
constexpr int kPasteCount = 1'000;

const fs::path& benchRoot()
{
    static const fs::path root = fs::temp_directory_path() / "vellomarine-library-bench";
    return root;
}

std::string tinyJpeg()
{
    std::vector<unsigned char> pixels(8 * 8 * 3, 128);
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(handle, pixels.data(), 8, 0, 8, TJPF_RGB, &jpeg, &size, TJSAMP_420, 85, 0);
    std::string bytes(reinterpret_cast<const char*>(jpeg), size);
    tjFree(jpeg);
    tjDestroy(handle);
    return bytes;
}

fs::path photoFolder()
{
    const fs::path folder = benchRoot() / "Photos";
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%05d.jpg", kPhotoCount - 1);
    if (fs::exists(folder / name))
        return folder;
    fs::create_directories(folder);
    const fs::path original = benchRoot() / "original.jpg";
    std::ofstream(original, std::ios::binary) << tinyJpeg();
    for (int i = 0; i < kPhotoCount; ++i) {
        std::snprintf(name, sizeof name, "IMG_%05d.jpg", i);
        std::error_code ignored;
        fs::create_hard_link(original, folder / name, ignored);
    }
    return folder;
}

void drainUntil(const std::function<bool()>& done)
{
    const bench::HangGuard guard("the library's work");
    while (!done()) {
        guard.check();
        if (platform::mainQueue().drain() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

/// One store over the bench folder, loaded once and shared by the benchmarks.
library::LibraryStore& loadedStore()
{
    static std::shared_ptr<core::SettingsStore> settings = core::SettingsStore::makeInMemory("library-bench");
    static std::unique_ptr<library::LibraryStore> store = [] {
        library::LibraryStore::Setup setup;
        setup.settings = settings.get();
        setup.sidecar = core::Sidecar(benchRoot() / "Sandbox");
        setup.metadataCacheFolder = benchRoot() / "Cache";
        fs::create_directories(setup.metadataCacheFolder);
        setup.physicalMemoryBytes = 8ULL << 30;
        setup.expectation = [](std::optional<dev_t> device) { return library::FolderExpectation{device, {}, {}}; };
        setup.watchMounts = false;
        auto made = std::make_unique<library::LibraryStore>(setup);
        made->addFolder(photoFolder());
        drainUntil([&] { return !made->isLoading(); });
        return made;
    }();
    return *store;
}

/// Pins the calling thread to one core for its lifetime.
class OneCore {
public:
    OneCore()
    {
        sched_getaffinity(0, sizeof m_previous, &m_previous);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &m_previous)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        sched_setaffinity(0, sizeof one, &one);
    }
    ~OneCore() { sched_setaffinity(0, sizeof m_previous, &m_previous); }

private:
    cpu_set_t m_previous;
};

void SearchKeystroke(benchmark::State& state)
{
    library::LibraryStore& store = loadedStore();
    const QString typed[2][2] = {{QStringLiteral("img_4"), QStringLiteral("img_42")},
                                 {QStringLiteral("35mm"), QStringLiteral("35mm f")}};
    const auto& queries = typed[state.range(0)];
    store.setSearchText(queries[1]); // fills the search texts once
    const OneCore pinned;
    int turn = 0;
    for (auto _ : state) {
        store.setSearchText(queries[turn]);
        turn ^= 1;
        benchmark::DoNotOptimize(store.visible().data());
    }
    state.counters["photos"] = static_cast<double>(store.photosByFolder().begin()->second->size());
    state.counters["shown"] = static_cast<double>(store.visible().size());
    store.setSearchText({});
}
BENCHMARK(SearchKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void FilterChange(benchmark::State& state)
{
    library::LibraryStore& store = loadedStore();
    library::PhotoFilter everyPhoto;
    everyPhoto.formats = {"Bitmap"};
    library::PhotoFilter noPhoto;
    noPhoto.formats = {"RAW"};
    const library::PhotoFilter filters[2][2] = {{library::PhotoFilter{}, everyPhoto}, {everyPhoto, noPhoto}};
    const auto& pair = filters[state.range(0)];
    store.setFilter(pair[1]);
    const OneCore pinned;
    int turn = 0;
    for (auto _ : state) {
        store.setFilter(pair[turn]);
        turn ^= 1;
        benchmark::DoNotOptimize(store.visible().data());
    }
    state.counters["photos"] = static_cast<double>(store.photosByFolder().begin()->second->size());
    state.counters["shown"] = static_cast<double>(store.visible().size());
    store.setFilter({});
}
BENCHMARK(FilterChange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void Paste(benchmark::State& state)
{
    library::LibraryStore& store = loadedStore();
    std::vector<fs::path> targets;
    for (const core::Photo& photo : store.visible()) {
        if (targets.size() == static_cast<std::size_t>(kPasteCount))
            break;
        targets.push_back(photo.url);
    }
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        core::Adjustments recipe;
        recipe.exposure = (turn++ % 2 == 0) ? 0.5 : 1.0;
        store.setClipboard(recipe);
        state.ResumeTiming();
        store.pasteAdjustments(targets);
        state.PauseTiming();
        drainUntil([&] { return store.unsaved().empty(); });
        state.ResumeTiming();
    }
    state.counters["targets"] = static_cast<double>(targets.size());
}
BENCHMARK(Paste)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();

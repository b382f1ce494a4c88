// The grid over 50 000 generated photo records (no files): the records the library store holds
// (photo, metadata, every fourth edited, every tenth a favourite), handed to the grid as the grid
// screen does. Thumbnails come from an in-memory tier keyed by photo, so each cell costs what a
// memory hit costs. Runs pinned to one core.
//   ScrollStep   scroll down by one screen, then lay out and paint the visible cells
//   Relayout     change the thumbnail size (220 ↔ 300 pt), then lay out and paint
//   NewContent   the store hands over its records again (a favourite, an edit): the position
//                index, the warm-up list of unedited photos, layout and paint
//   RecordMemory heap bytes per photo record (photos, metadata, edits, favourites), of the
//                position index and of the grid itself, and the record's parts
// Run from the project root: QT_QPA_PLATFORM=offscreen build/release/bench/grid/grid_bench

#include "browser/PhotoGridView.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sched.h>

#include <string>
#include <unordered_map>

namespace {

constexpr int kPhotoCount = 50'000;

/// A memory tier: one lookup by the photo's path per cell; the bitmaps share one set of pixels
/// per aspect, as real thumbnails of one size would cost the same to draw.
class MemoryTier final : public browser::ThumbnailSource {
public:
    explicit MemoryTier(const std::vector<core::Photo>& photos)
    {
        QImage landscape(320, 213, QImage::Format_RGB32);
        landscape.fill(QColor(90, 120, 150));
        QImage portrait(213, 320, QImage::Format_RGB32);
        portrait.fill(QColor(150, 110, 80));
        for (std::size_t i = 0; i < photos.size(); ++i)
            m_images.emplace(photos[i].url.string(), i % 3 == 0 ? portrait : landscape);
    }
    std::optional<QImage> cached(const core::Photo& photo, const std::optional<core::Adjustments>&, double) override
    {
        const auto it = m_images.find(photo.url.string());
        return it == m_images.end() ? std::nullopt : std::optional(it->second);
    }
    std::unique_ptr<Handle> request(const core::Photo&, const std::optional<core::Adjustments>&, double, int,
                                    std::function<void(QImage)>) override
    {
        return std::make_unique<Handle>();
    }
    void prefetch(const std::vector<Pair>&, double) override {}

private:
    std::unordered_map<std::string, QImage> m_images;
};

browser::GridRecords makeRecords()
{
    browser::GridRecords content;
    content.photos.reserve(kPhotoCount);
    for (int i = 0; i < kPhotoCount; ++i) {
        core::Photo photo;
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%05d", i);
        photo.url = std::string("/home/user/Pictures/2026/Holiday/") + name + (i % 5 == 0 ? ".CR3" : ".JPG");
        photo.name = name;
        photo.isRaw = i % 5 == 0;
        photo.fileSize = 8'000'000 + i;
        core::PhotoMeta meta;
        meta.width = i % 3 == 0 ? 4000 : 6000;
        meta.height = i % 3 == 0 ? 6000 : 4000;
        meta.camera = "Canon EOS R6";
        meta.lens = "RF24-105mm F4 L IS USM";
        meta.focalLength = 50;
        content.meta.emplace(photo.url, meta);
        if (i % 4 == 0)
            content.edits.emplace(photo.url, core::Adjustments{});
        if (i % 10 == 0)
            content.favorites.insert(photo.url);
        content.photos.push_back(std::move(photo));
    }
    content.caption = [](const core::Photo&) { return std::optional(QStringLiteral("14 Dec 2026, 10:42")); };
    return content;
}

/// Bytes in use on the heap, large blocks (which malloc maps on their own) included.
std::size_t heapBytes()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void pinToOneCore()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(sched_getcpu(), &set);
    sched_setaffinity(0, sizeof set, &set);
}

struct Grid {
    Grid() : view(std::make_unique<MemoryTier>(records().photos))
    {
        view.setContent(records().content());
        view.resize(1440, 900);
        frame = QImage(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    static browser::GridRecords& records()
    {
        static browser::GridRecords made = makeRecords();
        return made;
    }
    void paint()
    {
        QPainter painter(&frame);
        view.viewport()->render(&painter);
    }
    browser::PhotoGridView view;
    QImage frame;
};

void ScrollStep(benchmark::State& state)
{
    pinToOneCore();
    Grid grid;
    QScrollBar* bar = grid.view.verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        grid.paint();
    }
    state.counters["cells"] = double(grid.view.visibleRange().second - grid.view.visibleRange().first);
}
BENCHMARK(ScrollStep)->Unit(benchmark::kMillisecond);

void Relayout(benchmark::State& state)
{
    pinToOneCore();
    Grid grid;
    grid.view.verticalScrollBar()->setValue(grid.view.verticalScrollBar()->maximum() / 2);
    bool large = false;
    for (auto _ : state) {
        large = !large;
        grid.view.setItemSize(large ? 300 : 220);
        grid.paint();
    }
}
BENCHMARK(Relayout)->Unit(benchmark::kMillisecond);

void NewContent(benchmark::State& state)
{
    pinToOneCore();
    Grid grid;
    for (auto _ : state) {
        grid.view.setContent(Grid::records().content());
        grid.paint();
    }
}
BENCHMARK(NewContent)->Unit(benchmark::kMillisecond);

void RecordMemory(benchmark::State& state)
{
    // The records as a store holds them, then what the grid adds on top of them.
    const std::size_t start = heapBytes();
    browser::GridRecords records = makeRecords();
    const std::size_t built = heapBytes();
    const browser::GridContent content = records.content(); // the store's visible index, here
    const std::size_t indexed = heapBytes();
    auto view = std::make_unique<browser::PhotoGridView>(std::make_unique<MemoryTier>(std::vector<core::Photo>{}));
    view->setContent(content);
    const std::size_t shown = heapBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(view.get());
    state.counters["recordBytes"] = double(built - start) / kPhotoCount;
    state.counters["indexBytes"] = double(indexed - built) / kPhotoCount;
    state.counters["gridBytes"] = double(shown - indexed) / kPhotoCount;
    // The record's parts, by what each container gives back when emptied.
    view.reset();
    const auto freed = [](auto& container) {
        const std::size_t before = heapBytes();
        container = {};
        return double(before - heapBytes()) / kPhotoCount;
    };
    state.counters["favoriteBytes"] = freed(records.favorites);
    state.counters["editBytes"] = freed(records.edits);
    state.counters["metaBytes"] = freed(records.meta);
    state.counters["photoBytes"] = freed(records.photos);
}
BENCHMARK(RecordMemory)->Iterations(1);

} // namespace


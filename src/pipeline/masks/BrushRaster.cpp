/*
 * Finds or makes the raster for a shape's strokes at one size, and paints what it lacks on a
 * private copy. An entry is chosen and its canvas pointer taken under the lock, painting runs
 * unlocked, and `swapIn` then stores the copy if the entry still holds the canvas it was painted
 * from. `chooseEntry` and `trim` do not lock, so their caller must hold the mutex. A counter
 * stamped on each use decides which raster goes first.
 */
#include "pipeline/masks/BrushRaster.h"

#include "pipeline/masks/BrushCanvas.h"

#include <algorithm>

namespace pipeline {
namespace {

using core::BrushStroke;

std::uint64_t entryBytes(const BrushCanvas& canvas)
{
    // One byte a pixel each for the base, the layer and the published image, charged in full even
    // before the canvas allocates them. A 2048 × 1365 raster counts 8,386,560 bytes, so 16 fit the
    // default budget.
    return 3ull * static_cast<std::uint64_t>(canvas.width()) * static_cast<std::uint64_t>(canvas.height());
}

} // namespace

BrushRaster::BrushRaster(std::uint64_t budgetBytes)
    : m_budgetBytes(budgetBytes)
{
}

BrushRaster::~BrushRaster() = default;

BrushRaster& BrushRaster::shared()
{
    static BrushRaster cache;
    return cache;
}

std::string BrushRaster::key(const core::MaskComponent& shape, int width, int height)
{
    return shape.id.toString() + "|" + std::to_string(width) + "x" + std::to_string(height);
}

std::size_t BrushRaster::entryCount(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? 0 : found->second.size();
}

std::uint64_t BrushRaster::dabsDrawn() const
{
    return m_dabs.load();
}

void BrushRaster::removeAll()
{
    // A render still painting keeps its canvas through its own pointer; its `swapIn` then finds no
    // entry, and it still returns its image.
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

BrushRaster::Entry& BrushRaster::chooseEntry(const std::string& key, const std::vector<BrushStroke>& strokes,
                                             int width, int height)
{
    auto& list = m_entries[key];
    // Exact matches are sought through the whole list first: after an undo, both the shorter and
    // the longer raster are held, and a redo would otherwise extend the shorter one again.
    for (auto& entry : list) {
        if (entry.canvas->strokes() == strokes)
            return entry;
    }
    for (auto& entry : list) {
        if (entry.canvas->isExtendedBy(strokes))
            return entry;
    }
    if (list.size() < kMaxEntriesPerKey) {
        Entry& entry = list.emplace_back(Entry{std::make_shared<const BrushCanvas>(width, height)});
        // The new entry's `used` is still 0, which would make it the first victim, so it is passed
        // as the one to keep.
        trim(entry);
        return entry;
    }
    // Other strokes altogether: the least recently used raster starts again.
    auto oldest = std::min_element(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
    oldest->canvas = std::make_shared<const BrushCanvas>(width, height);
    return *oldest;
}

void BrushRaster::trim(const Entry& keep)
{
    std::uint64_t total = 0;
    for (const auto& [key, list] : m_entries) {
        for (const auto& entry : list)
            total += entryBytes(*entry.canvas);
    }
    while (total > m_budgetBytes) {
        std::list<Entry>* victimList = nullptr;
        std::list<Entry>::iterator victim;
        std::string victimKey;
        for (auto& [key, list] : m_entries) {
            for (auto it = list.begin(); it != list.end(); ++it) {
                if (&*it == &keep)
                    continue;
                if (!victimList || it->used < victim->used) {
                    victimList = &list;
                    victim = it;
                    // Copied, because the map node that owns the key is erased by it below.
                    victimKey = key;
                }
            }
        }
        if (!victimList)
            return; // only the new entry is left
        // The size has to be read before the entry, and perhaps its canvas, is gone.
        total -= entryBytes(*victim->canvas);
        victimList->erase(victim);
        if (victimList->empty())
            m_entries.erase(victimKey);
    }
}

void BrushRaster::swapIn(const std::string& key, const std::shared_ptr<const BrushCanvas>& drawnFrom,
                         std::shared_ptr<const BrushCanvas> drawn)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return; // emptied or trimmed meanwhile
    for (auto& entry : found->second) {
        // Only onto the raster it was drawn from: another render may have swapped in first,
        // or the entry may have started again for other strokes.
        if (entry.canvas == drawnFrom) {
            entry.canvas = std::move(drawn);
            return;
        }
    }
}

Image BrushRaster::rasterize(const core::MaskComponent& shape, int width, int height)
{
    if (shape.kind != core::MaskComponent::Kind::brush || width < 1 || height < 1)
        return {};
    const std::string entryKey = key(shape, width, height);
    std::shared_ptr<const BrushCanvas> start;
    {
        std::lock_guard lock(m_mutex);
        Entry& entry = chooseEntry(entryKey, shape.strokes, width, height);
        entry.used = ++m_clock;
        // A shape without strokes equals a fresh canvas that has no image yet; the null test sends
        // it on to be published once.
        if (entry.canvas->strokes() == shape.strokes && !entry.canvas->image().isNull())
            return entry.canvas->image();
        start = entry.canvas;
    }
    // `start` keeps the source canvas alive while it is copied outside the lock, even if its entry
    // is evicted.
    auto drawn = std::make_shared<BrushCanvas>(*start);
    m_dabs += drawn->extend(shape.strokes);
    Image image = drawn->image();
    swapIn(entryKey, start, std::move(drawn));
    return image;
}

} // namespace pipeline

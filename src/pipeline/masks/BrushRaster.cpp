#include "pipeline/masks/BrushRaster.h"

#include "pipeline/masks/CoverageImage.h"

#include <algorithm>
#include <cmath>

namespace pipeline {
namespace {

using core::BrushStroke;

bool sameSettings(const BrushStroke& a, const BrushStroke& b)
{
    return a.radius == b.radius && a.feather == b.feather && a.flow == b.flow && a.erase == b.erase;
}

/// Whether `strokes` continue what `built` holds: the same finished strokes, and a last stroke
/// with the same settings whose points start with the built ones.
bool extends(const std::vector<BrushStroke>& built, const std::vector<BrushStroke>& strokes)
{
    if (built.empty() || strokes.size() < built.size())
        return false;
    const std::size_t last = built.size() - 1;
    for (std::size_t i = 0; i < last; ++i) {
        if (!(built[i] == strokes[i]))
            return false;
    }
    const BrushStroke& open = built[last];
    const BrushStroke& grown = strokes[last];
    return sameSettings(open, grown) && open.points.size() <= grown.points.size()
        && std::equal(open.points.begin(), open.points.end(), grown.points.begin());
}

std::uint64_t entryBytes(int width, int height)
{
    return 3ull * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
}

} // namespace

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
    std::lock_guard lock(m_mutex);
    return m_dabs;
}

void BrushRaster::removeAll()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

void BrushRaster::reset(Entry& entry)
{
    std::fill(entry.base.begin(), entry.base.end(), 0);
    std::fill(entry.layer.begin(), entry.layer.end(), 0);
    entry.dirty.reset();
    entry.walk = Walk{};
    entry.strokes.clear();
    entry.image = {};
}

BrushRaster::Entry& BrushRaster::chooseEntry(const std::string& key, const std::vector<BrushStroke>& strokes,
                                             int width, int height)
{
    auto& list = m_entries[key];
    for (auto& entry : list) {
        if (entry.strokes == strokes)
            return entry;
    }
    for (auto& entry : list) {
        if (extends(entry.strokes, strokes))
            return entry;
    }
    if (list.size() < kMaxEntriesPerKey) {
        const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        Entry& entry = list.emplace_back();
        entry.width = width;
        entry.height = height;
        entry.base.assign(bytes, 0);
        entry.layer.assign(bytes, 0);
        entry.out.assign(bytes, 0);
        trim(entry);
        return entry;
    }
    auto oldest = std::min_element(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
    reset(*oldest);
    return *oldest;
}

void BrushRaster::trim(const Entry& keep)
{
    std::uint64_t total = 0;
    for (const auto& [key, list] : m_entries) {
        for (const auto& entry : list)
            total += entryBytes(entry.width, entry.height);
    }
    while (total > kBudgetBytes) {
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
                    victimKey = key;
                }
            }
        }
        if (!victimList)
            return; // only the new entry is left
        total -= entryBytes(victim->width, victim->height);
        victimList->erase(victim);
        if (victimList->empty())
            m_entries.erase(victimKey);
    }
}

void BrushRaster::dab(Entry& entry, double cx, double cy, double r, double inner)
{
    ++m_dabs;
    const int w = entry.width;
    const int h = entry.height;
    const double soft = std::max(r - inner, 1.0);
    const double core = std::max(r - soft, 0.0);
    const int firstColumn = std::max(static_cast<int>(std::floor(cx - r)), 0);
    const int lastColumn = std::min(w - 1, static_cast<int>(std::ceil(cx + r)));
    const int firstRow = std::max(static_cast<int>(std::floor(cy - r)), 0);
    const int lastRow = std::min(h - 1, static_cast<int>(std::ceil(cy + r)));
    if (firstColumn > lastColumn || firstRow > lastRow)
        return;

    const double r2 = r * r;
    const double core2 = core * core;
    for (int y = firstRow; y <= lastRow; ++y) {
        const double dy = y + 0.5 - cy;
        if (!(dy * dy < r2))
            continue;
        const double half = std::sqrt(r2 - dy * dy);
        const int x0 = std::max(firstColumn, static_cast<int>(std::floor(cx - half)));
        const int x1 = std::min(lastColumn, static_cast<int>(std::ceil(cx + half)));
        std::uint8_t* row = entry.layer.data() + static_cast<std::size_t>(h - 1 - y) * w;
        for (int x = x0; x <= x1; ++x) {
            const double dx = x + 0.5 - cx;
            const double dist2 = dx * dx + dy * dy;
            if (!(dist2 < r2))
                continue;
            std::uint8_t value = 255;
            if (dist2 > core2) {
                const double t = (std::sqrt(dist2) - core) / soft;
                value = static_cast<std::uint8_t>(std::trunc((1 - t * t * (3 - 2 * t)) * 255 + 0.5));
            }
            row[x] = std::max(row[x], value);
        }
    }
    const DirtyRect touched{firstColumn, h - 1 - lastRow, lastColumn, h - 1 - firstRow};
    if (!entry.dirty) {
        entry.dirty = touched;
        return;
    }
    entry.dirty = DirtyRect{std::min(entry.dirty->x0, touched.x0), std::min(entry.dirty->y0, touched.y0),
                            std::max(entry.dirty->x1, touched.x1), std::max(entry.dirty->y1, touched.y1)};
}

void BrushRaster::composite(const Entry& entry, std::vector<std::uint8_t>& target, double flow, bool erase)
{
    if (!entry.dirty)
        return;
    const auto f = static_cast<unsigned>(std::lround(flow / 100.0 * 255.0));
    const DirtyRect& d = *entry.dirty;
    for (int y = d.y0; y <= d.y1; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * entry.width;
        for (int x = d.x0; x <= d.x1; ++x) {
            const unsigned a = entry.layer[row + x] * f;
            if (a < 255)
                continue;
            const unsigned k = a / 255;
            const unsigned value = target[row + x];
            target[row + x] = static_cast<std::uint8_t>(erase ? value * (255 - k) / 255 : value + (255 - value) * k / 255);
        }
    }
}

void BrushRaster::walkStrokes(Entry& entry, const std::vector<BrushStroke>& strokes)
{
    const double s = std::max(entry.width, entry.height);
    for (std::size_t index = entry.walk.stroke; index < strokes.size(); ++index) {
        const BrushStroke& stroke = strokes[index];
        const double r = std::max(stroke.radius * s, 0.5);
        const double spacing = std::max(0.25 * r, 0.5);
        const double inner = r * (1 - stroke.feather / 100);
        const auto& p = stroke.points;
        if (!entry.walk.started) {
            dab(entry, p[0] * s, p[1] * s, r, inner);
            entry.walk = Walk{index, 0, spacing, true};
        }
        for (std::size_t i = entry.walk.segment + 1; i < p.size() / 2; ++i) {
            const double ax = p[2 * (i - 1)] * s;
            const double ay = p[2 * (i - 1) + 1] * s;
            const double dx = p[2 * i] * s - ax;
            const double dy = p[2 * i + 1] * s - ay;
            const double length = std::hypot(dx, dy);
            while (entry.walk.next <= length) {
                dab(entry, ax + dx * entry.walk.next / length, ay + dy * entry.walk.next / length, r, inner);
                entry.walk.next += spacing;
            }
            entry.walk.next -= length;
            entry.walk.segment = i;
        }
        if (index + 1 == strokes.size())
            return; // the last stroke stays open in the layer, ready to grow
        composite(entry, entry.base, stroke.flow, stroke.erase);
        if (const auto& d = entry.dirty) {
            for (int y = d->y0; y <= d->y1; ++y)
                std::fill_n(entry.layer.begin() + static_cast<long>(y) * entry.width + d->x0, d->x1 - d->x0 + 1, 0);
        }
        entry.dirty.reset();
        entry.walk = Walk{index + 1, 0, 0, false};
    }
}

Image BrushRaster::rasterize(const core::MaskComponent& shape, int width, int height)
{
    if (shape.kind != core::MaskComponent::Kind::brush || width < 1 || height < 1)
        return {};
    std::lock_guard lock(m_mutex);
    ++m_clock;
    Entry& entry = chooseEntry(key(shape, width, height), shape.strokes, width, height);
    entry.used = m_clock;
    if (entry.strokes == shape.strokes && !entry.image.isNull())
        return entry.image;

    walkStrokes(entry, shape.strokes);
    entry.strokes = shape.strokes;
    entry.out = entry.base;
    if (!shape.strokes.empty())
        composite(entry, entry.out, shape.strokes.back().flow, shape.strokes.back().erase);
    entry.image = coverageImage(std::make_shared<const std::vector<std::uint8_t>>(entry.out), width, height);
    return entry.image;
}

} // namespace pipeline

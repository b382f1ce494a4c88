/*
 * Paints brush strokes into 8-bit coverage and remembers where it stopped, so that a longer list
 * of strokes costs only the added dabs. Dabs collect in a layer; when a later stroke exists, the
 * layer is composited into the base through the finished stroke's flow and then cleared. The last
 * stroke stays in the layer, and publishing composites it over a copy of the base, so the base
 * holds finished strokes alone. The walk position, dirty rectangle and layer all belong to the
 * open stroke and must be reset together.
 */
#include "pipeline/masks/BrushCanvas.h"

#include "pipeline/masks/CoverageImage.h"
#include "pipeline/masks/detail/DabStamp.h"

#include <algorithm>
#include <cmath>

namespace pipeline {
namespace {

using core::BrushStroke;

// Leaves the points to the caller. The dabs already in the layer were drawn with these settings,
// so a stroke that differs in one of them cannot continue the layer.
bool sameSettings(const BrushStroke& a, const BrushStroke& b)
{
    return a.radius == b.radius && a.feather == b.feather && a.flow == b.flow && a.erase == b.erase;
}

} // namespace

BrushCanvas::BrushCanvas(int width, int height)
    : m_width(width)
    , m_height(height)
{
}

bool BrushCanvas::isExtendedBy(const std::vector<BrushStroke>& strokes) const
{
    // An empty canvas answers false although `extend` accepts one; without this test, `size() - 1`
    // would wrap around below.
    if (m_strokes.empty() || strokes.size() < m_strokes.size())
        return false;
    const std::size_t last = m_strokes.size() - 1;
    if (!std::equal(m_strokes.begin(), m_strokes.begin() + static_cast<long>(last), strokes.begin()))
        return false;
    const BrushStroke& open = m_strokes[last];
    const BrushStroke& grown = strokes[last];
    // The size test must come first, because `std::equal` reads as many grown points as there are
    // open ones. With 5 points drawn, 8 can extend them but 4 cannot.
    return sameSettings(open, grown) && open.points.size() <= grown.points.size()
        && std::equal(open.points.begin(), open.points.end(), grown.points.begin());
}

std::uint64_t BrushCanvas::extend(const std::vector<BrushStroke>& strokes)
{
    const std::size_t bytes = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    if (!m_base) {
        m_base = std::make_shared<const std::vector<std::uint8_t>>(bytes, 0);
        m_layer.assign(bytes, 0);
    }
    std::vector<std::uint8_t> base; // a copy to write, once a stroke finishes
    std::uint64_t dabs = 0;
    // Starts at the open stroke, not at 0. Holding 2 strokes (`m_openStroke` = 1) and given 3, it
    // draws what stroke 1 gained, flattens it, then draws stroke 2 and leaves that open.
    for (std::size_t index = m_openStroke; index < strokes.size(); ++index) {
        dabs += drawOpenStroke(strokes[index]);
        if (index + 1 == strokes.size())
            break; // the last stroke stays open in the layer, ready to grow
        // Copies of this canvas may share `m_base`, so the first stroke to finish clones it and
        // later ones in the same call write to that clone.
        if (base.empty())
            base = *m_base;
        finishOpenStroke(strokes[index], base);
        m_openStroke = index + 1;
    }
    if (!base.empty())
        m_base = std::make_shared<const std::vector<std::uint8_t>>(std::move(base));
    // Must precede `publish`, which takes the flow and erase setting from the last stored stroke.
    m_strokes = strokes;
    publish();
    return dabs;
}

detail::LayerView BrushCanvas::layerView()
{
    return {m_layer.data(), m_width, m_height};
}

std::uint64_t BrushCanvas::drawOpenStroke(const BrushStroke& stroke)
{
    // Stroke sizes are fractions of the longer side: on 2048 × 1365, a radius of 0.05 gives 102.4
    // pixels, a spacing of 25.6 and, at feather 50, an inner radius of 51.2.
    const double pixelsPerUnit = std::max(m_width, m_height);
    const double radius = std::max(stroke.radius * pixelsPerUnit, 0.5);
    const double spacing = std::max(0.25 * radius, 0.5);
    const double inner = radius * (1 - stroke.feather / 100);
    std::vector<detail::DabRun> runs;
    detail::walkStroke(stroke, {pixelsPerUnit, radius, spacing, m_width, m_height}, m_walk, runs);
    const detail::StampResult drawn = detail::stampRuns(layerView(), detail::DabProfile::of(radius, inner), spacing, runs);
    // The rectangle grows over successive calls, since compositing must cover the open stroke's
    // earlier dabs too.
    if (drawn.dirty)
        detail::unite(m_dirty, *drawn.dirty);
    return drawn.dabs;
}

void BrushCanvas::finishOpenStroke(const BrushStroke& stroke, std::vector<std::uint8_t>& base)
{
    // Compositing reads the layer and the dirty rectangle, so it has to come before both are
    // cleared.
    composite(base, stroke.flow, stroke.erase);
    if (m_dirty) {
        const detail::DirtyRect& d = *m_dirty;
        for (int y = d.y0; y <= d.y1; ++y)
            std::fill_n(m_layer.begin() + static_cast<long>(y) * m_width + d.x0, d.x1 - d.x0 + 1, 0);
    }
    m_dirty.reset();
    m_walk = {};
}

void BrushCanvas::publish()
{
    auto out = std::make_shared<std::vector<std::uint8_t>>(*m_base);
    if (!m_strokes.empty())
        composite(*out, m_strokes.back().flow, m_strokes.back().erase);
    m_image = coverageImage(std::move(out), m_width, m_height);
}

/// Applies the layer to `target` through the flow, in integers: k = ⌊layer × f / 255⌋ of the
/// way towards full (or towards empty when erasing). Below 255, k = 0 leaves a byte as it was,
/// so every byte goes through the same sums; each fits 16 bits, so the loop runs eight or more
/// bytes a step.
void BrushCanvas::composite(std::vector<std::uint8_t>& target, double flow, bool erase) const
{
    if (!m_dirty)
        return;
    // A flow of 0 to 100 keeps f within 255 and the products within 16 bits. At flow 50, f = 128;
    // a layer byte of 200 gives k = 100, which takes an output of 100 up to 160, or down to 60
    // when erasing.
    const auto f = static_cast<std::uint16_t>(std::lround(flow / 100.0 * 255.0));
    const detail::DirtyRect& d = *m_dirty;
    for (int y = d.y0; y <= d.y1; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * m_width;
        const std::uint8_t* layer = m_layer.data() + row;
        std::uint8_t* out = target.data() + row;
        if (erase) {
#pragma omp simd
            for (int x = d.x0; x <= d.x1; ++x) {
                const auto k = static_cast<std::uint16_t>(static_cast<std::uint16_t>(layer[x] * f) / 255);
                out[x] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(out[x] * (255 - k)) / 255);
            }
        } else {
#pragma omp simd
            for (int x = d.x0; x <= d.x1; ++x) {
                const auto k = static_cast<std::uint16_t>(static_cast<std::uint16_t>(layer[x] * f) / 255);
                const auto rise = static_cast<std::uint16_t>(static_cast<std::uint16_t>((255 - out[x]) * k) / 255);
                out[x] = static_cast<std::uint8_t>(out[x] + rise);
            }
        }
    }
}

} // namespace pipeline

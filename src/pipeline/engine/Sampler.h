#pragma once

#include "pipeline/engine/Rect.h"
#include "pipeline/engine/Rgba.h"
#include "pipeline/engine/Tile.h"

namespace pipeline {

/// What a general kernel reads an input through: `sample(p)` at a point in the input's image
/// coordinates, interpolated bilinearly between pixel centres (so the centre (i + 0.5, j + 0.5)
/// gives pixel (i, j) exactly). Points outside the input's extent read transparent pixels, as
/// everywhere in the engine; points inside the extent but outside the region of interest the
/// kernel declared read the nearest pixel of that region (defined, but a sign that the rule is
/// too small).
///
/// Valid only during the tile render that made it; any thread.
class Sampler {
public:
    Sampler(const Tile& tile, const IntRect& inputPixelExtent) : m_tile(tile), m_extent(inputPixelExtent) {}

    Rgba sample(Vec2 p) const;

private:
    float weightOf(int x, int y) const
    {
        return (x >= m_extent.x && x < m_extent.right() && y >= m_extent.y && y < m_extent.top()) ? 1.0f : 0.0f;
    }
    const Rgba& nearest(int x, int y) const;

    const Tile& m_tile;
    IntRect m_extent;
};

} // namespace pipeline

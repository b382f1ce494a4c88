/*
 * Bilinear reads from a tile: the four pixels around a point are clamped into the tile's region,
 * and those outside the input's extent weigh nothing, so edges fade to transparent.
 */
#include "pipeline/engine/Sampler.h"

#include <algorithm>
#include <cmath>

namespace pipeline {

const Rgba& Sampler::nearest(int x, int y) const
{
    const IntRect& r = m_tile.region();
    return m_tile.at(std::clamp(x, r.x, r.right() - 1), std::clamp(y, r.y, r.top() - 1));
}

Rgba Sampler::sample(Vec2 p) const
{
    if (m_tile.region().isEmpty()) {
        return {};
    }
    // Pixel centres sit at half-integers: p.x = 3.75 gives fx = 3.25, so columns 3 and 4 weigh
    // 0.75 and 0.25.
    const float fx = p.x - 0.5f;
    const float fy = p.y - 0.5f;
    const float x0f = std::floor(fx);
    const float y0f = std::floor(fy);
    const float tx = fx - x0f;
    const float ty = fy - y0f;
    const int x0 = static_cast<int>(x0f);
    const int y0 = static_cast<int>(y0f);
    const float w00 = (1 - tx) * (1 - ty) * weightOf(x0, y0);
    const float w10 = tx * (1 - ty) * weightOf(x0 + 1, y0);
    const float w01 = (1 - tx) * ty * weightOf(x0, y0 + 1);
    const float w11 = tx * ty * weightOf(x0 + 1, y0 + 1);
    return nearest(x0, y0) * w00 + nearest(x0 + 1, y0) * w10 + nearest(x0, y0 + 1) * w01 + nearest(x0 + 1, y0 + 1) * w11;
}

} // namespace pipeline

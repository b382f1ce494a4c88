#include "pipeline/engine/ImageNode.h"
#include "pipeline/engine/detail/WholePixelShift.h"

#include <algorithm>
#include <cmath>

namespace pipeline {

namespace {

/// Its input moved through an affine map, sampled bilinearly between input pixel centres.
/// Outside the input's extent the input is transparent, so edges fade over one pixel unless the
/// caller clamps the input to its extent first.
class AffineNode final : public RegionNode {
public:
    AffineNode(const Image& input, const AffineTransform& transform, const AffineTransform& inverse)
        : RegionNode(mappedExtent(input.extent(), transform), {input})
        , m_transform(transform)
        , m_inverse(inverse)
    {
    }

    const AffineTransform& transform() const { return m_transform; }

    // Bilinear sampling reads the two pixel centres either side of each mapped point, so one
    // pixel of margin around the mapped output is enough.
    IntRect regionOfInterest(std::size_t, const IntRect& output) const override
    {
        if (output.isEmpty()) {
            return {};
        }
        return m_inverse.mapBounds(Rect::of(output)).integral().insetBy(-1, -1);
    }

    void renderTile(std::span<const Tile> inputs, Tile& output) const override
    {
        const Tile& source = inputs.front();
        const IntRect& out = output.region();
        for (int y = out.y; y < out.top(); ++y) {
            Rgba* row = output.row(y);
            for (int x = out.x; x < out.right(); ++x) {
                const double px = x + 0.5;
                const double py = y + 0.5;
                row[x - out.x] = sampleBilinear(source, m_inverse.mapX(px, py), m_inverse.mapY(px, py));
            }
        }
    }

private:
    static Rect mappedExtent(const Rect& extent, const AffineTransform& transform)
    {
        return extent.isInfinite() ? Rect::infinite() : transform.mapBounds(extent);
    }

    static Rgba sampleBilinear(const Tile& source, double u, double v)
    {
        const IntRect& r = source.region();
        if (r.isEmpty()) {
            return {};
        }
        const double fx = u - 0.5;
        const double fy = v - 0.5;
        const double x0 = std::floor(fx);
        const double y0 = std::floor(fy);
        const float tx = static_cast<float>(fx - x0);
        const float ty = static_cast<float>(fy - y0);
        // Taps beyond the tile carry zero weight or lie outside the input extent (zero anyway);
        // clamping the index only keeps the read inside the buffer.
        const auto column = [&](double c) { return std::clamp(static_cast<int>(c), r.x, r.right() - 1); };
        const auto rowOf = [&](double c) { return std::clamp(static_cast<int>(c), r.y, r.top() - 1); };
        const int xa = column(x0), xb = column(x0 + 1), ya = rowOf(y0), yb = rowOf(y0 + 1);
        const auto weight = [&](double c, int clamped) { return static_cast<int>(c) == clamped ? 1.0f : 0.0f; };
        const float wxa = (1 - tx) * weight(x0, xa), wxb = tx * weight(x0 + 1, xb);
        const float wya = (1 - ty) * weight(y0, ya), wyb = ty * weight(y0 + 1, yb);
        return (source.at(xa, ya) * wxa + source.at(xb, ya) * wxb) * wya
            + (source.at(xa, yb) * wxa + source.at(xb, yb) * wxb) * wyb;
    }

    AffineTransform m_transform;
    AffineTransform m_inverse;
};

} // namespace

Image Image::transformed(const AffineTransform& transform) const
{
    if (isNull() || transform.isIdentity()) {
        return *this;
    }
    if (transform.isIntegralTranslation() && std::abs(transform.tx) < (1 << 28) && std::abs(transform.ty) < (1 << 28)) {
        return detail::shiftedByWholePixels(*this, static_cast<int>(transform.tx), static_cast<int>(transform.ty));
    }
    // Two resamplings in a row blur twice; one through the composed map blurs once.
    if (const auto* inner = dynamic_cast<const AffineNode*>(m_node.get())) {
        return inner->inputs().front().transformed(inner->transform().then(transform));
    }
    const auto inverse = transform.inverted();
    if (!inverse) {
        return {};
    }
    return Image(std::make_shared<AffineNode>(*this, transform, *inverse));
}

} // namespace pipeline

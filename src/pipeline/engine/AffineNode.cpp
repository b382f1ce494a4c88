// Affine transforms: a region node for any invertible map; the common enlargement along the
// axes runs as a span node of its own (detail/AxisEnlargement.h). Both sample through the same
// helpers, so they give the same pixels bit for bit.

#include "pipeline/engine/ImageNode.h"
#include "pipeline/engine/detail/AxisEnlargement.h"
#include "pipeline/engine/detail/BilinearTaps.h"
#include "pipeline/engine/detail/LanczosTranslation.h"
#include "pipeline/engine/detail/WholePixelShift.h"

#include <algorithm>
#include <cmath>

namespace pipeline {

namespace {

using detail::AxisTaps;
using detail::axisTaps;
using detail::bilinearRegionOfInterest;
using detail::blend;
using detail::mappedExtent;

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

    IntRect regionOfInterest(std::size_t, const IntRect& output) const override
    {
        return bilinearRegionOfInterest(m_inverse, output);
    }

    void renderTile(std::span<const Tile> inputs, Tile& output) const override
    {
        const Tile& source = inputs.front();
        const IntRect& r = source.region();
        const IntRect& out = output.region();
        if (r.isEmpty()) {
            std::fill_n(output.row(out.y), static_cast<std::size_t>(out.pixelCount()), Rgba{});
            return;
        }
        for (int y = out.y; y < out.top(); ++y) {
            Rgba* row = output.row(y);
            const double py = y + 0.5;
            for (int x = out.x; x < out.right(); ++x) {
                const double px = x + 0.5;
                const AxisTaps tx = axisTaps(m_inverse.mapX(px, py), r.x, r.right());
                const AxisTaps ty = axisTaps(m_inverse.mapY(px, py), r.y, r.top());
                row[x - out.x] = blend(source.row(ty.first) - r.x, source.row(ty.second) - r.x, tx, ty);
            }
        }
    }

private:
    AffineTransform m_transform;
    AffineTransform m_inverse;
};

const AffineTransform* resamplingOf(const ImageNode* node)
{
    if (const auto* affine = dynamic_cast<const AffineNode*>(node)) {
        return &affine->transform();
    }
    return detail::enlargementTransform(node);
}

} // namespace

Image Image::transformed(const AffineTransform& transform) const
{
    if (isNull() || transform.isIdentity()) {
        return *this;
    }
    if (transform.isIntegralTranslation() && std::abs(transform.tx) < (1 << 28) && std::abs(transform.ty) < (1 << 28)) {
        return detail::shiftedByWholePixels(*this, static_cast<int>(transform.tx), static_cast<int>(transform.ty));
    }
    const bool translation = transform.a == 1 && transform.b == 0 && transform.c == 0 && transform.d == 1;
    if (translation) {
        if (auto moved = detail::translatedLanczos(*this, transform.tx, transform.ty))
            return *moved;
    }
    // Two resamplings in a row blur twice; one through the composed map blurs once.
    if (const AffineTransform* inner = resamplingOf(m_node.get())) {
        return m_node->inputs().front().transformed(inner->then(transform));
    }
    const auto inverse = transform.inverted();
    if (!inverse) {
        return {};
    }
    if (detail::enlargesAlongAxes(*inverse)) {
        return detail::enlargedAlongAxes(*this, transform, *inverse);
    }
    return Image(std::make_shared<AffineNode>(*this, transform, *inverse));
}

} // namespace pipeline

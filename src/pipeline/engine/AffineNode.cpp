// Affine transforms: a region node for any invertible map, and a span node for the common
// enlargement along the axes (a small analysis map or mask placed over a photo). Both sample
// through the same helpers, so they give the same pixels bit for bit.

#include "pipeline/engine/ImageNode.h"
#include "pipeline/engine/detail/PixelLanes.h"
#include "pipeline/engine/detail/WholePixelShift.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pipeline {

namespace {

/// The two input pixels either side of a mapped coordinate along one axis and their bilinear
/// weights. Indices are clamped into begin … end − 1 so reads stay in the buffer; a clamped
/// tap lies outside the input (transparent) and gets weight zero.
struct AxisTaps {
    int first;
    int second;
    float firstWeight;
    float secondWeight;
};

// Inlined: called per output pixel, and the call costs more than the arithmetic.
[[gnu::always_inline]] inline AxisTaps axisTaps(double coordinate, int begin, int end)
{
    const double f = coordinate - 0.5;
    const double i0 = std::floor(f);
    const float t = static_cast<float>(f - i0);
    const int first = std::clamp(static_cast<int>(i0), begin, end - 1);
    const int second = std::clamp(static_cast<int>(i0 + 1), begin, end - 1);
    const float firstInside = static_cast<int>(i0) == first ? 1.0f : 0.0f;
    const float secondInside = static_cast<int>(i0 + 1) == second ? 1.0f : 0.0f;
    return {first, second, (1 - t) * firstInside, t * secondInside};
}

/// Bilinear interpolation of four pixels: rows `low` and `high`, each at columns x.first and x.second.
[[gnu::always_inline]] inline Rgba blend(const Rgba* low, const Rgba* high, const AxisTaps& x, const AxisTaps& y)
{
    using detail::loadLanes;
    const detail::Lanes lower = loadLanes(low[x.first]) * x.firstWeight + loadLanes(low[x.second]) * x.secondWeight;
    const detail::Lanes upper = loadLanes(high[x.first]) * x.firstWeight + loadLanes(high[x.second]) * x.secondWeight;
    Rgba result;
    detail::storeLanes(result, lower * y.firstWeight + upper * y.secondWeight);
    return result;
}

Rect mappedExtent(const Rect& extent, const AffineTransform& transform)
{
    return extent.isInfinite() ? Rect::infinite() : transform.mapBounds(extent);
}

// Bilinear sampling reads the two pixel centres either side of each mapped point, so one
// pixel of margin around the mapped output is enough.
IntRect bilinearRegionOfInterest(const AffineTransform& inverse, const IntRect& output)
{
    if (output.isEmpty()) {
        return {};
    }
    return inverse.mapBounds(Rect::of(output)).integral().insetBy(-1, -1);
}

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

/// The same map when it only scales (by 1 or more) and moves along the axes: each output row
/// reads two input rows, and a run of outputs a shorter run of inputs, so it runs as a span
/// node fused with its neighbours, without a tile of its own.
class AxisEnlargementNode final : public SpanNode {
public:
    /// Outputs per run: their inputs then fit one span (at most 63 steps of ≤ 1 plus 3 pixels).
    static constexpr int kRun = SpanNode::kMaxSpan / 2;

    AxisEnlargementNode(const Image& input, const AffineTransform& transform, const AffineTransform& inverse)
        : SpanNode(mappedExtent(input.extent(), transform), {input})
        , m_transform(transform)
        , m_inverse(inverse)
        , m_inside(input.node()->pixelExtent())
    {
    }

    /// True for maps this node takes: no rotation or shear, and no axis shrunk.
    static bool takes(const AffineTransform& inverse)
    {
        return inverse.b == 0 && inverse.c == 0 && std::abs(inverse.a) <= 1 && std::abs(inverse.d) <= 1;
    }

    const AffineTransform& transform() const { return m_transform; }

    IntRect regionOfInterest(std::size_t, const IntRect& output) const override
    {
        return bilinearRegionOfInterest(m_inverse, output);
    }

protected:
    void fillSpan(SpanReader& reader, int x, int y, int count, Rgba* out) const override
    {
        if (m_inside.isEmpty()) {
            std::fill_n(out, count, Rgba{});
            return;
        }
        const double py = y + 0.5;
        // With no shear the row taps are the same along the whole run.
        const AxisTaps ty = axisTaps(m_inverse.mapY(x + 0.5, py), m_inside.y, m_inside.top());
        for (int start = x; start < x + count; start += kRun) {
            fillRun(reader, start, std::min(kRun, x + count - start), py, ty, out + (start - x));
        }
    }

private:
    void fillRun(SpanReader& reader, int x, int count, double py, const AxisTaps& ty, Rgba* out) const
    {
        // Clamped taps move monotonically along the run (backwards for a mirror image).
        const AxisTaps left = columnTaps(x, py);
        const AxisTaps right = columnTaps(x + count - 1, py);
        const int begin = std::min(left.first, right.first);
        const int width = std::max(left.second, right.second) + 1 - begin;
        SpanBuffer low;
        SpanBuffer high;
        reader.read(inputs().front(), begin, ty.first, width, low.data());
        if (ty.second != ty.first) {
            reader.read(inputs().front(), begin, ty.second, width, high.data());
        } else {
            std::copy_n(low.data(), width, high.data());
        }
        for (int i = 0; i < count; ++i) {
            out[i] = blend(low.data() - begin, high.data() - begin, columnTaps(x + i, py), ty);
        }
    }

    AxisTaps columnTaps(int x, double py) const
    {
        return axisTaps(m_inverse.mapX(x + 0.5, py), m_inside.x, m_inside.right());
    }

    AffineTransform m_transform;
    AffineTransform m_inverse;
    IntRect m_inside;
};

const AffineTransform* resamplingOf(const ImageNode* node)
{
    if (const auto* affine = dynamic_cast<const AffineNode*>(node)) {
        return &affine->transform();
    }
    if (const auto* enlargement = dynamic_cast<const AxisEnlargementNode*>(node)) {
        return &enlargement->transform();
    }
    return nullptr;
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
    // Two resamplings in a row blur twice; one through the composed map blurs once.
    if (const AffineTransform* inner = resamplingOf(m_node.get())) {
        return m_node->inputs().front().transformed(inner->then(transform));
    }
    const auto inverse = transform.inverted();
    if (!inverse) {
        return {};
    }
    if (AxisEnlargementNode::takes(*inverse)) {
        return Image(std::make_shared<AxisEnlargementNode>(*this, transform, *inverse));
    }
    return Image(std::make_shared<AffineNode>(*this, transform, *inverse));
}

} // namespace pipeline

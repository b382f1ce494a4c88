// Affine transforms: a region node for any invertible map, and a span node for the common
// enlargement along the axes (a small analysis map or mask placed over a photo). Both sample
// through the same helpers, so they give the same pixels bit for bit.

#include "pipeline/engine/ImageNode.h"
#include "pipeline/engine/detail/PixelLanes.h"
#include "pipeline/engine/detail/WholePixelShift.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>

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
    // Clamped to just beyond the input first: taps out there weigh nothing either way, and the
    // conversion to int stays in range. The floor is by hand because the x86-64 baseline has no
    // rounding instruction, so std::floor would be a library call per pixel.
    const double f = std::clamp(coordinate - 0.5, double(begin) - 2, double(end) + 1);
    int i0 = static_cast<int>(f);
    i0 -= double(i0) > f ? 1 : 0;
    const float t = static_cast<float>(f - i0);
    const int first = std::clamp(i0, begin, end - 1);
    const int second = std::clamp(i0 + 1, begin, end - 1);
    const float firstInside = i0 == first ? 1.0f : 0.0f;
    const float secondInside = i0 + 1 == second ? 1.0f : 0.0f;
    return {first, second, (1 - t) * firstInside, t * secondInside};
}

/// Two pixels weighed by a pair of taps.
[[gnu::always_inline]] inline detail::Lanes mix(detail::Lanes a, detail::Lanes b, const AxisTaps& taps)
{
    return a * taps.firstWeight + b * taps.secondWeight;
}

/// Bilinear interpolation of four pixels: rows `low` and `high`, each at columns x.first and
/// x.second. Columns are mixed from rows first, so an enlargement can mix each input column once.
[[gnu::always_inline]] inline Rgba blend(const Rgba* low, const Rgba* high, const AxisTaps& x, const AxisTaps& y)
{
    using detail::loadLanes;
    const detail::Lanes left = mix(loadLanes(low[x.first]), loadLanes(high[x.first]), y);
    const detail::Lanes right = mix(loadLanes(low[x.second]), loadLanes(high[x.second]), y);
    Rgba result;
    detail::storeLanes(result, mix(left, right, x));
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
            fillRun(reader, start, std::min(kRun, x + count - start), ty, out + (start - x));
        }
    }

private:
    void fillRun(SpanReader& reader, int x, int count, const AxisTaps& ty, Rgba* out) const
    {
        // Clamped taps move monotonically along the run (backwards for a mirror image).
        const AxisTaps left = columnTaps(x);
        const AxisTaps right = columnTaps(x + count - 1);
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
        // Each input column serves several outputs: mix its two rows once, as blend() would.
        using detail::loadLanes;
        std::array<detail::Lanes, kMaxSpan> mixed;
        for (int i = 0; i < width; ++i) {
            mixed[i] = mix(loadLanes(low.data()[i]), loadLanes(high.data()[i]), ty);
        }
        // Looked up after the reads: reading may enlarge another map on this thread.
        const std::array<RunTap, kRun>& columns = columnTable(x, count, begin);
        for (int i = 0; i < count; ++i) {
            const RunTap& tx = columns[i];
            detail::storeLanes(out[i], mixed[tx.first] * tx.firstWeight + mixed[tx.second] * tx.secondWeight);
        }
    }

    /// A column's taps as the blend loop takes them: indices from the run's first input column,
    /// weights already in every lane (`mix` computes the same products).
    struct RunTap {
        detail::Lanes firstWeight;
        detail::Lanes secondWeight;
        int first;
        int second;
    };

    AxisTaps columnTaps(int x) const
    {
        // No shear: the row does not move a column's taps.
        return axisTaps(m_inverse.mapX(x + 0.5, 0.0), m_inside.x, m_inside.right());
    }

    /// The column taps of the run from x. Every row of a tile asks for the same runs, so the
    /// last tables are kept per thread (keyed by this node's serial number, which no other node
    /// ever has): working out taps costs more than blending with them. Valid until the next call
    /// on this thread.
    const std::array<RunTap, kRun>& columnTable(int x, int count, int begin) const
    {
        struct Table {
            std::uint64_t node = 0;
            int x = 0;
            int count = 0;
            std::array<RunTap, kRun> taps;
        };
        // A tile row holds up to eight runs, and a frame's chains often enlarge two or three
        // maps side by side: sets by run, four ways each.
        struct Set {
            std::array<Table, 4> ways;
            std::size_t next = 0;
        };
        thread_local std::array<Set, 16> sets;
        Set& set = sets[(static_cast<std::uint32_t>(x) / kRun) % sets.size()];
        for (const Table& way : set.ways) {
            if (way.node == m_serial && way.x == x && way.count == count) {
                return way.taps;
            }
        }
        Table& table = set.ways[set.next];
        set.next = (set.next + 1) % set.ways.size();
        table.node = m_serial;
        table.x = x;
        table.count = count;
        for (int i = 0; i < count; ++i) {
            const AxisTaps taps = columnTaps(x + i);
            const float w0 = taps.firstWeight;
            const float w1 = taps.secondWeight;
            table.taps[i] = {detail::Lanes{w0, w0, w0, w0}, detail::Lanes{w1, w1, w1, w1}, taps.first - begin,
                             taps.second - begin};
        }
        return table.taps;
    }

    static std::uint64_t nextSerial()
    {
        static std::atomic<std::uint64_t> counter{0};
        return ++counter;
    }

    AffineTransform m_transform;
    AffineTransform m_inverse;
    IntRect m_inside;
    std::uint64_t m_serial = nextSerial();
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

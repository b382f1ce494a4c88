#include "pipeline/engine/detail/AxisEnlargement.h"

#include "pipeline/engine/ImageNode.h"
#include "pipeline/engine/detail/BilinearTaps.h"
#include "pipeline/engine/detail/SpanVariants.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace pipeline::detail {

namespace {

/// The column taps of an enlargement run as its blend loops take them, one array per field:
/// indices from the run's first input column. Entries past the run's count are zero.
struct RunTaps {
    static constexpr int kCount = SpanNode::kMaxSpan / 2;
    alignas(64) std::int32_t first[kCount];
    alignas(64) std::int32_t second[kCount];
    alignas(64) float firstWeight[kCount];
    alignas(64) float secondWeight[kCount];
};

// gcc only: the narrow blend needs gcc's vector shuffles and its `optimize` pragma (clang keeps
// contraction on regardless, and the bits would differ); clang builds blend in the plain loop.
#if defined(__x86_64__) && !defined(__clang__)
#define VELLOMARINE_AVX512_NARROW_BLEND 1
#endif

#ifdef VELLOMARINE_AVX512_NARROW_BLEND
// The same products and sum as `mix`, so the same bits: contraction into fused multiply-adds is
// off here, where AVX-512 would otherwise bring it.
#pragma GCC push_options
#pragma GCC optimize("fp-contract=off")

using Float16 = float __attribute__((vector_size(64)));
using Index16 = std::int32_t __attribute__((vector_size(64)));

/// The blend of a run whose mixed input columns number sixteen or fewer, sixteen outputs at a
/// time: each channel's columns fill one register, and the taps pick from it with a permute
/// instead of loading and weighing one pixel at a time. `mixed` holds sixteen pixels (those past
/// `width` are never picked). Pixels move between interleaved and per-channel form by
/// transposing in registers: through memory, each wide load would wait on narrower stores.
[[gnu::target("avx512f,avx512vl,avx512bw,avx512dq"), gnu::noinline]] void blendNarrowRun(const Lanes* mixed,
                                                                                         const RunTaps& taps,
                                                                                         int count, Rgba* out)
{
    Float16 pixels[4];
    std::memcpy(pixels, mixed, sizeof pixels);
    // Two channels of eight pixels each, then each channel of all sixteen.
    const Index16 firstPair{0, 4, 8, 12, 16, 20, 24, 28, 1, 5, 9, 13, 17, 21, 25, 29};
    const Index16 secondPair{2, 6, 10, 14, 18, 22, 26, 30, 3, 7, 11, 15, 19, 23, 27, 31};
    const Index16 lowHalves{0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23};
    const Index16 highHalves{8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31};
    const Float16 rgLow = __builtin_shuffle(pixels[0], pixels[1], firstPair);
    const Float16 baLow = __builtin_shuffle(pixels[0], pixels[1], secondPair);
    const Float16 rgHigh = __builtin_shuffle(pixels[2], pixels[3], firstPair);
    const Float16 baHigh = __builtin_shuffle(pixels[2], pixels[3], secondPair);
    const Float16 columns[4] = {__builtin_shuffle(rgLow, rgHigh, lowHalves), __builtin_shuffle(rgLow, rgHigh, highHalves),
                                __builtin_shuffle(baLow, baHigh, lowHalves), __builtin_shuffle(baLow, baHigh, highHalves)};
    // And back: channel pairs interleaved, then whole pixels, four per register.
    const Index16 interleaveLow{0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23};
    const Index16 interleaveHigh{8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31};
    const Index16 pairsLow{0, 1, 16, 17, 2, 3, 18, 19, 4, 5, 20, 21, 6, 7, 22, 23};
    const Index16 pairsHigh{8, 9, 24, 25, 10, 11, 26, 27, 12, 13, 28, 29, 14, 15, 30, 31};
    for (int i = 0; i < count; i += 16) {
        Index16 first;
        Index16 second;
        Float16 firstWeight;
        Float16 secondWeight;
        std::memcpy(&first, taps.first + i, sizeof first);
        std::memcpy(&second, taps.second + i, sizeof second);
        std::memcpy(&firstWeight, taps.firstWeight + i, sizeof firstWeight);
        std::memcpy(&secondWeight, taps.secondWeight + i, sizeof secondWeight);
        const auto blend = [&](Float16 channel) {
            return __builtin_shuffle(channel, first) * firstWeight + __builtin_shuffle(channel, second) * secondWeight;
        };
        const Float16 red = blend(columns[0]);
        const Float16 green = blend(columns[1]);
        const Float16 blue = blend(columns[2]);
        const Float16 alpha = blend(columns[3]);
        const Float16 rgFirst = __builtin_shuffle(red, green, interleaveLow);
        const Float16 rgSecond = __builtin_shuffle(red, green, interleaveHigh);
        const Float16 baFirst = __builtin_shuffle(blue, alpha, interleaveLow);
        const Float16 baSecond = __builtin_shuffle(blue, alpha, interleaveHigh);
        const Float16 result[4] = {__builtin_shuffle(rgFirst, baFirst, pairsLow), __builtin_shuffle(rgFirst, baFirst, pairsHigh),
                                   __builtin_shuffle(rgSecond, baSecond, pairsLow),
                                   __builtin_shuffle(rgSecond, baSecond, pairsHigh)};
        // A fixed size for whole groups: a variable one becomes a string copy through the stack.
        if (count - i >= 16) {
            std::memcpy(out + i, result, sizeof result);
        } else {
            std::memcpy(out + i, result, sizeof(Rgba) * static_cast<std::size_t>(count - i));
        }
    }
}

#pragma GCC pop_options
#endif

/// An affine map that only scales (by 1 or more) and moves along the axes: each output row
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
        SpanBuffer lowRead;
        SpanBuffer highRead;
        const Rgba* low = lowRead.data();
        const Rgba* high = highRead.data();
        if (const InputRows* kept = keptRows(x, begin, width, ty)) {
            low = kept->low.data();
            high = kept->high.data();
        } else {
            reader.read(inputs().front(), begin, ty.first, width, lowRead.data());
            if (ty.second != ty.first) {
                reader.read(inputs().front(), begin, ty.second, width, highRead.data());
            } else {
                std::copy_n(lowRead.data(), width, highRead.data());
            }
            // Kept after the reads: reading may enlarge another map on this thread.
            keepRows(x, begin, width, ty, low, high);
        }
        // Each input column serves several outputs: mix its two rows once, as blend() would.
        std::array<Lanes, kMaxSpan> mixed;
        for (int i = 0; i < width; ++i) {
            mixed[i] = mix(loadLanes(low[i]), loadLanes(high[i]), ty);
        }
        // Looked up after the reads: reading may enlarge another map on this thread.
        const RunTaps& taps = columnTable(x, count, begin);
#ifdef VELLOMARINE_AVX512_NARROW_BLEND
        if (width <= 16 && activeSpanVariant() == SpanVariant::avx512) {
            std::fill(mixed.begin() + width, mixed.begin() + 16, Lanes{});
            blendNarrowRun(mixed.data(), taps, count, out);
            return;
        }
#endif
        for (int i = 0; i < count; ++i) {
            storeLanes(out[i], mixed[taps.first[i]] * taps.firstWeight[i] +
                                           mixed[taps.second[i]] * taps.secondWeight[i]);
        }
    }

    /// The input rows a run read, kept per thread: an enlargement by n reads the same two rows
    /// for about n output rows in a row, and a read runs the whole chain below (a clamp, a
    /// copy out of the map) for a handful of pixels. Narrow runs only, which is what analysis
    /// maps and masks placed over a photo make. Keyed by this node's serial number, which no
    /// other node ever has, so a kept row never goes stale.
    static constexpr int kKeptWidth = 32;
    struct InputRows {
        std::uint64_t node = 0;
        int begin = 0;
        int width = 0;
        int first = 0;
        int second = 0;
        std::array<Rgba, kKeptWidth> low;
        std::array<Rgba, kKeptWidth> high;
    };
    struct InputRowSet {
        std::array<InputRows, 4> ways;
        std::size_t next = 0;
    };

    static InputRowSet& inputRowSet(int x)
    {
        // Sets by run, as the column tables: a tile row's runs side by side, for two or three
        // maps at once.
        thread_local std::array<InputRowSet, 16> sets;
        return sets[(static_cast<std::uint32_t>(x) / kRun) % sets.size()];
    }

    /// The kept rows for this run's input, or null. Valid until the next read on this thread.
    const InputRows* keptRows(int x, int begin, int width, const AxisTaps& ty) const
    {
        if (width > kKeptWidth)
            return nullptr;
        for (const InputRows& way : inputRowSet(x).ways) {
            if (way.node == m_serial && way.begin == begin && way.width == width && way.first == ty.first
                && way.second == ty.second) {
                return &way;
            }
        }
        return nullptr;
    }

    void keepRows(int x, int begin, int width, const AxisTaps& ty, const Rgba* low, const Rgba* high) const
    {
        if (width > kKeptWidth)
            return;
        InputRowSet& set = inputRowSet(x);
        InputRows& way = set.ways[set.next];
        set.next = (set.next + 1) % set.ways.size();
        way.node = m_serial;
        way.begin = begin;
        way.width = width;
        way.first = ty.first;
        way.second = ty.second;
        std::copy_n(low, width, way.low.begin());
        std::copy_n(high, width, way.high.begin());
    }

    AxisTaps columnTaps(int x) const
    {
        // No shear: the row does not move a column's taps.
        return axisTaps(m_inverse.mapX(x + 0.5, 0.0), m_inside.x, m_inside.right());
    }

    /// The column taps of the run from x. Every row of a tile asks for the same runs, so the
    /// last tables are kept per thread (keyed by this node's serial number, which no other node
    /// ever has): working out taps costs more than blending with them. Valid until the next call
    /// on this thread.
    const RunTaps& columnTable(int x, int count, int begin) const
    {
        struct Table {
            std::uint64_t node = 0;
            int x = 0;
            int count = 0;
            RunTaps taps;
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
        RunTaps& run = table.taps;
        for (int i = 0; i < RunTaps::kCount; ++i) {
            const AxisTaps taps = i < count ? columnTaps(x + i) : AxisTaps{begin, begin, 0.0f, 0.0f};
            run.first[i] = taps.first - begin;
            run.second[i] = taps.second - begin;
            run.firstWeight[i] = taps.firstWeight;
            run.secondWeight[i] = taps.secondWeight;
        }
        return run;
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

} // namespace

bool enlargesAlongAxes(const AffineTransform& inverse) { return AxisEnlargementNode::takes(inverse); }

Image enlargedAlongAxes(const Image& input, const AffineTransform& transform, const AffineTransform& inverse)
{
    return Image(std::make_shared<AxisEnlargementNode>(input, transform, inverse));
}

const AffineTransform* enlargementTransform(const ImageNode* node)
{
    const auto* enlargement = dynamic_cast<const AxisEnlargementNode*>(node);
    return enlargement != nullptr ? &enlargement->transform() : nullptr;
}

} // namespace pipeline::detail

/*
 * Presents a shared buffer of coverage bytes as an image that needs no input images.
 * `coverageImage` checks the buffer against the size once; the node then keeps the buffer alive
 * and converts bytes to grey pixels span by span as they are asked for.
 */
#include "pipeline/masks/CoverageImage.h"

#include "pipeline/engine/ImageNode.h"
#include "pipeline/kernels/detail/SpanPixels.h"

namespace pipeline {
namespace {

class CoverageNode final : public SpanNode {
public:
    CoverageNode(std::shared_ptr<const std::vector<std::uint8_t>> bytes, int width, int height)
        : SpanNode(Rect{0, 0, double(width), double(height)}, {})
        , m_bytes(std::move(bytes))
        , m_width(width)
        , m_height(height)
    {
    }

    IntRect regionOfInterest(std::size_t, const IntRect&) const override { return {}; }

protected:
    void fillSpan(SpanReader&, int x, int y, int count, Rgba* out) const override
    {
        constexpr float kScale = 1.0f / 255.0f;
        // Turns image rows, counted from the bottom, into the buffer's top-first rows: at height
        // 4, y = 0 reads row 3 and y = 3 reads row 0. Nothing here checks bounds, so the span must
        // lie within the extent and `count` within `kMaxSpan`.
        const std::uint8_t* row = m_bytes->data() + static_cast<std::size_t>(m_height - 1 - y) * m_width;
        float coverage[kMaxSpan];
#pragma omp simd
        for (int i = 0; i < count; ++i)
            coverage[i] = row[x + i] * kScale;
        // Grey opaque pixels four at a time: one at a time, each is stored a float at a time.
        kernels::detail::storePixels(coverage, coverage, coverage, 1.0f, count, out);
    }

private:
    std::shared_ptr<const std::vector<std::uint8_t>> m_bytes;
    int m_width;
    int m_height;
};

} // namespace

Image coverageImage(std::shared_ptr<const std::vector<std::uint8_t>> bytes, int width, int height)
{
    if (!bytes || width < 1 || height < 1
        || bytes->size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return {};
    }
    return Image(std::make_shared<CoverageNode>(std::move(bytes), width, height));
}

} // namespace pipeline

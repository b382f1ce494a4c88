#include "canvas/FrameBitmap.h"

#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/detail/SpanVariants.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>

namespace canvas {

namespace {

// Linear light in 1/16383 steps: fine enough that the steepest part of the sRGB curve (slope
// 12.92 near black) moves less than a code per step.
constexpr int kCurveSteps = 16383;
using CodeTable = std::array<std::uint8_t, kCurveSteps + 1>;

const CodeTable& srgbCodes()
{
    static const CodeTable table = [] {
        CodeTable codes{};
        for (int i = 0; i <= kCurveSteps; ++i) {
            const double linear = double(i) / kCurveSteps;
            const double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
            codes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::lround(std::clamp(encoded, 0.0, 1.0) * 255));
        }
        return codes;
    }();
    return table;
}

/// NaN and negatives encode as black, everything from 1 up as white.
std::uint8_t encodeChannel(float linear, const std::uint8_t* codes)
{
    const float clamped = linear > 0 ? std::min(linear, 1.0f) : 0.0f;
    return codes[static_cast<int>(clamped * kCurveSteps + 0.5f)];
}

/// The table index of each of `count` values, branch-free so that it runs as vectors; NaN
/// fails the first test and indexes 0.
void codeIndices(const float* in, int count, std::int32_t* indices)
{
#pragma omp simd
    for (int i = 0; i < count; ++i) {
        const float positive = in[i] > 0.0f ? in[i] : 0.0f;
        const float clamped = positive < 1.0f ? positive : 1.0f;
        indices[i] = static_cast<std::int32_t>(clamped * kCurveSteps + 0.5f);
    }
}

/// Opaque pixels: the indices of a batch of channels come from vector code, the table reads
/// that follow are plain loads.
void encodeOpaque(const float* in, int width, std::uint8_t* out, const std::uint8_t* codes)
{
    constexpr int kBatch = 256; // channels: 64 pixels
    std::int32_t indices[kBatch];
    for (int done = 0; done < width * 4; done += kBatch) {
        const int count = std::min(kBatch, width * 4 - done);
        pipeline::detail::runSpanVariant<codeIndices>(in + done, count, &indices[0]);
        for (int i = 0; i < count; i += 4) {
            out[done + i] = codes[indices[i]];
            out[done + i + 1] = codes[indices[i + 1]];
            out[done + i + 2] = codes[indices[i + 2]];
            out[done + i + 3] = 255;
        }
    }
}

bool isOpaque(const float* in, int width)
{
    bool opaque = true;
    for (int x = 0; x < width; ++x)
        opaque &= in[4 * x + 3] >= 1.0f;
    return opaque;
}

/// One premultiplied linear row to premultiplied 8-bit sRGB: the colour is unpremultiplied,
/// encoded, and multiplied again by the 8-bit alpha. Canvas frames are opaque almost
/// everywhere, so a run of full alpha takes the short road without a test per pixel.
void encodeRow(const float* in, int width, std::uint8_t* out, const std::uint8_t* codes)
{
    if (isOpaque(in, width)) {
        encodeOpaque(in, width, out, codes);
        return;
    }
    for (int x = 0; x < width; ++x, in += 4, out += 4) {
        const float alpha = in[3] > 0 ? std::min(in[3], 1.0f) : 0.0f;
        if (alpha == 1.0f) {
            out[0] = encodeChannel(in[0], codes);
            out[1] = encodeChannel(in[1], codes);
            out[2] = encodeChannel(in[2], codes);
            out[3] = 255;
            continue;
        }
        const float unpremultiply = alpha > 0 ? 1 / alpha : 1;
        const auto a = static_cast<std::uint8_t>(alpha * 255 + 0.5f);
        for (int c = 0; c < 3; ++c) {
            const std::uint8_t code = encodeChannel(in[c] * unpremultiply, codes);
            out[c] = a == 255 ? code : static_cast<std::uint8_t>((code * a + 127) / 255);
        }
        out[3] = a;
    }
}

} // namespace

QImage FrameBitmap::render(const pipeline::Image& image, const pipeline::RenderContext& context)
{
    if (image.isNull())
        return {};
    const pipeline::IntRect rect = image.extent().integral();
    if (rect.isEmpty())
        return {};
    QImage bitmap = bitmapOf(rect.width, rect.height);
    if (bitmap.isNull())
        return {};
    const CodeTable& codes = srgbCodes();
    // The pool shares the bitmap's pixels on purpose (nobody else holds them): the writing
    // accessor would detach and copy them.
    std::uint8_t* const bits = const_cast<std::uint8_t*>(bitmap.constBits());
    const auto bytesPerLine = static_cast<std::size_t>(bitmap.bytesPerLine());
    const int height = rect.height;
    try {
        // Rendered rows run bottom first, the bitmap's top first.
        context.render(image, rect, [&](int x, int y, int count, const pipeline::Rgba* pixels) {
            std::uint8_t* out = bits + static_cast<std::size_t>(height - 1 - y) * bytesPerLine + static_cast<std::size_t>(x) * 4;
            encodeRow(&pixels->r, count, out, codes.data());
        });
    } catch (const std::exception&) {
        return {};
    }
    return bitmap;
}

QImage FrameBitmap::bitmapOf(int width, int height)
{
    // Frames on screen and in flight hold theirs; a few more than those cover a steady drag.
    constexpr std::size_t kPoolSize = 4;
    for (QImage& pooled : m_pool) {
        if (pooled.isDetached() && pooled.width() == width && pooled.height() == height) {
            // The last other holder (the view, on the main thread) is done reading it.
            std::atomic_thread_fence(std::memory_order_acquire);
            return pooled;
        }
    }
    QImage fresh(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (fresh.isNull())
        return {};
    if (m_pool.size() < kPoolSize) {
        m_pool.push_back(fresh);
    } else {
        // Every pooled bitmap is held or of another size: the first one let go makes room.
        for (QImage& pooled : m_pool) {
            if (pooled.isDetached()) {
                pooled = fresh;
                break;
            }
        }
    }
    return fresh;
}

} // namespace canvas

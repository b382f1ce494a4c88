#include "canvas/FrameBitmap.h"

#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/detail/SpanVariants.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace canvas {

namespace {

// Linear light in 1/16383 steps: fine enough that the steepest part of the sRGB curve (slope
// 12.92 near black) moves less than a code per step.
constexpr int kCurveSteps = 16383;
// Three bytes of slack past the last code: vector lookups read a 32-bit word at each code.
constexpr int kCodeSlack = 3;
using CodeTable = std::array<std::uint8_t, kCurveSteps + 1 + kCodeSlack>;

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

/// One premultiplied linear pixel to premultiplied 8-bit sRGB: the colour is unpremultiplied,
/// encoded, and multiplied again by the 8-bit alpha.
void encodePixel(const float* in, std::uint8_t* out, const std::uint8_t* codes)
{
    const float alpha = in[3] > 0 ? std::min(in[3], 1.0f) : 0.0f;
    if (alpha == 1.0f) {
        out[0] = encodeChannel(in[0], codes);
        out[1] = encodeChannel(in[1], codes);
        out[2] = encodeChannel(in[2], codes);
        out[3] = 255;
        return;
    }
    const float unpremultiply = alpha > 0 ? 1 / alpha : 1;
    const auto a = static_cast<std::uint8_t>(alpha * 255 + 0.5f);
    for (int c = 0; c < 3; ++c) {
        const std::uint8_t code = encodeChannel(in[c] * unpremultiply, codes);
        out[c] = a == 255 ? code : static_cast<std::uint8_t>((code * a + 127) / 255);
    }
    out[3] = a;
}

#if defined(__x86_64__)

/// `encodePixel` over a row, four pixels a step: their colour channels are clamped, indexed and
/// looked up in one vector each (the codes gathered as words at byte offsets and narrowed), so
/// the table is read by 12-lane gathers instead of a load per channel. A step with a pixel that
/// is not opaque, and the last pixels of the row, take the pixel road: the same codes.
[[gnu::target("avx512f,avx512bw")]] void encodeRowAvx512(const float* in, int width, std::uint8_t* out,
                                                         const std::uint8_t* codes)
{
    constexpr __mmask16 kAlphaLanes = 0x8888;
    constexpr __mmask16 kAll = 0xFFFF;
    const __m512 zero = _mm512_setzero_ps();
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512 steps = _mm512_set1_ps(float(kCurveSteps));
    const __m512 half = _mm512_set1_ps(0.5f);
    const __m512i opaqueAlpha = _mm512_set1_epi32(255);
    const __m512i lowByte = _mm512_set1_epi32(0xFF);
    const int whole = width & ~3;
    for (int x = 0; x < whole; x += 4, in += 16, out += 16) {
        const __m512 values = _mm512_loadu_ps(in);
        if (_mm512_mask_cmp_ps_mask(kAlphaLanes, values, one, _CMP_GE_OQ) != kAlphaLanes) {
            for (int p = 0; p < 4; ++p)
                encodePixel(in + 4 * p, out + 4 * p, codes);
            continue;
        }
        // NaN fails max's comparison and takes its second operand, 0, as the scalar test does.
        // (The zero-masked forms with every lane set are the plain instructions; gcc 12 warns of
        // the plain intrinsics' undefined pass-through operand.)
        const __m512 clamped = _mm512_maskz_min_ps(kAll, _mm512_maskz_max_ps(kAll, values, zero), one);
        const __m512i indices = _mm512_maskz_cvttps_epi32(kAll, _mm512_add_ps(_mm512_mul_ps(clamped, steps), half));
        const __m512i words = _mm512_mask_i32gather_epi32(opaqueAlpha, static_cast<__mmask16>(~kAlphaLanes), indices,
                                                          codes, 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm512_maskz_cvtepi32_epi8(kAll, _mm512_and_si512(words, lowByte)));
    }
    for (int x = whole; x < width; ++x, in += 4, out += 4)
        encodePixel(in, out, codes);
}

#endif

/// One premultiplied linear row to premultiplied 8-bit sRGB (`encodePixel` for every pixel).
/// Canvas frames are opaque almost everywhere, so a run of full alpha takes the short road
/// without a test per pixel.
void encodeRow(const float* in, int width, std::uint8_t* out, const std::uint8_t* codes)
{
#if defined(__x86_64__)
    if (pipeline::detail::activeSpanVariant() == pipeline::detail::SpanVariant::avx512) {
        encodeRowAvx512(in, width, out, codes);
        return;
    }
#endif
    if (isOpaque(in, width)) {
        encodeOpaque(in, width, out, codes);
        return;
    }
    for (int x = 0; x < width; ++x, in += 4, out += 4)
        encodePixel(in, out, codes);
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

#include "pipeline/thumbnails/ThumbnailRendering.h"

#include "core/CropGeometry.h"
#include "pipeline/admission/RenderWork.h"
#include "pipeline/engine/FlatEdges.h"
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/engine/WorkEstimate.h"
#include "pipeline/graph/Pipeline.h"
#include "pipeline/io/ImageDecoder.h"
#include "pipeline/io/ImageProbe.h"
#include "pipeline/source/EmbeddedPreview.h"
#include "pipeline/source/ImageSource.h"
#include "pipeline/thumbnails/DecodeBudget.h"
#include "pipeline/thumbnails/UneditedDecodeBytes.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <optional>
#include <vector>

namespace pipeline {
namespace {

// A table over linear light in 1/16383 steps: fine enough that the steepest part of the sRGB
// curve (slope 12.92 near black) moves less than a code per step.
constexpr int kCurveSteps = 16383;

const std::array<std::uint8_t, kCurveSteps + 1>& srgbCodes()
{
    static const auto table = [] {
        std::array<std::uint8_t, kCurveSteps + 1> codes{};
        for (int i = 0; i <= kCurveSteps; ++i) {
            const double linear = double(i) / kCurveSteps;
            const double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
            codes[i] = static_cast<std::uint8_t>(std::lround(std::clamp(encoded, 0.0, 1.0) * 255));
        }
        return codes;
    }();
    return table;
}

std::uint8_t encodeChannel(float linear, const std::array<std::uint8_t, kCurveSteps + 1>& codes)
{
    if (!(linear > 0))
        return 0;
    if (linear >= 1)
        return 255;
    return codes[static_cast<int>(linear * kCurveSteps + 0.5f)];
}

// Premultiplied linear rows (bottom first) to premultiplied 8-bit sRGB rows (top first): the
// colour is unpremultiplied, encoded, and multiplied again by the 8-bit alpha.
void encodeRows(const std::vector<float>& rgba, int width, int height, QImage& out)
{
    const auto& codes = srgbCodes();
    for (int y = 0; y < height; ++y) {
        const float* in = rgba.data() + static_cast<std::size_t>(height - 1 - y) * width * 4;
        std::uint8_t* row = out.scanLine(y);
        for (int x = 0; x < width; ++x, in += 4, row += 4) {
            const float alpha = std::clamp(in[3], 0.0f, 1.0f);
            const float unpremultiply = alpha > 0 && alpha < 1 ? 1 / alpha : 1;
            const std::uint8_t a = static_cast<std::uint8_t>(std::lround(alpha * 255));
            for (int c = 0; c < 3; ++c) {
                const std::uint8_t code = encodeChannel(in[c] * unpremultiply, codes);
                row[c] = a == 255 ? code : static_cast<std::uint8_t>((code * a + 127) / 255);
            }
            row[3] = a;
        }
    }
}

// The file's own embedded thumbnail or preview when `use` takes it: the pixels are decoded in
// full (reduced) only when it has none that serves, and then `decodedPixels` is set.
Image imageOfUneditedFile(const core::Photo& photo, const io::ImageProbe& probe, int wantedLongEdge,
                          OwnThumbnail use, bool& decodedPixels)
{
    const io::PixelSize pixelSize = io::sourcePixelSize(probe);
    const bool anySize = use == OwnThumbnail::anySize;
    if (photo.isRaw) {
        if (auto preview = rawEmbeddedPreview(photo.url, wantedLongEdge,
                                              anySize ? PreviewSize::any : PreviewSize::reachingMinimum))
            return Image::fromTexture(std::move(preview->texture));
        decodedPixels = true;
        // Declared before the source, so the bytes are given back only once the mosaic is gone.
        const DecodeBudget::Ticket ticket(DecodeBudget::shared(),
                                          uneditedDecodeBytes(io::ImageFormat::Raw, pixelSize));
        ImageSource::OpenOptions options;
        options.isRaw = true;
        options.scaleForSize = [wantedLongEdge](double width, double height, NativeReductions) {
            return std::min(1.0, wantedLongEdge / std::max(width, height));
        };
        auto source = ImageSource::open(photo.url, options);
        return source ? source->renderEdited(core::Adjustments{}) : Image();
    }
    // The budget is taken only once the decoder knows the file has no thumbnail to give.
    std::optional<DecodeBudget::Ticket> ticket;
    io::DecodeOptions options;
    options.minimumLongEdge = wantedLongEdge;
    options.allowEmbeddedThumbnail = true;
    options.anyThumbnailSize = anySize;
    options.beforeImageDecode = [&] {
        decodedPixels = true;
        ticket.emplace(DecodeBudget::shared(), uneditedDecodeBytes(probe.format, pixelSize));
    };
    auto decoded = io::decodeImageFile(photo.url, options);
    ticket.reset();
    return decoded ? Image::fromTexture(std::move(decoded->texture)) : Image();
}

// Ends an admitted render on every road out: the export context's batch, then the gate's job.
class AdmittedRender {
public:
    AdmittedRender(RenderWork& gate, std::int64_t estimate) : m_gate(gate), m_estimate(estimate)
    {
        RenderEngine::shared().beginBatch();
    }
    ~AdmittedRender()
    {
        RenderEngine::shared().endBatch();
        m_gate.finish(m_estimate);
    }
    AdmittedRender(const AdmittedRender&) = delete;
    AdmittedRender& operator=(const AdmittedRender&) = delete;

private:
    RenderWork& m_gate;
    std::int64_t m_estimate;
};

io::PixelSize editedPixelSize(const core::Adjustments& edit, const io::PixelSize& fileSize)
{
    const double angle = core::cropRotationRadians(edit.straighten);
    core::Rect crop = core::cropRect(edit, fileSize.width, fileSize.height);
    if (!core::cropRectFits(crop, fileSize.width, fileSize.height, angle))
        crop = core::fitCropRect(crop, fileSize.width, fileSize.height, angle);
    return {crop.width, crop.height};
}

} // namespace

QImage renderBitmap(const Image& image, const RenderContext* context)
{
    if (image.isNull())
        return {};
    const Rect extent = image.extent();
    if (!(std::isfinite(extent.width) && std::isfinite(extent.height)) || extent.width > kMaxTextureSide
        || extent.height > kMaxTextureSide)
        return {};
    const IntRect rect = extent.integral();
    if (rect.isEmpty())
        return {};
    QImage bitmap(rect.width, rect.height, QImage::Format_RGBA8888_Premultiplied);
    if (bitmap.isNull())
        return {};
    try {
        const RenderContext& renderer = context ? *context : *RenderEngine::shared().exportContext();
        std::vector<float> rgba(static_cast<std::size_t>(rect.width) * rect.height * 4);
        renderer.render(Pipeline::convertOutput(image, OutputSpace::sRGB, OutputPrecision::eightBit), rect, rgba.data(),
                        static_cast<std::size_t>(rect.width) * 4);
        encodeRows(rgba, rect.width, rect.height, bitmap);
    } catch (const std::exception&) {
        return {};
    }
    return bitmap;
}

Image fittedToLongEdge(const Image& image, int largestSize)
{
    if (image.isNull())
        return image;
    const Rect extent = image.extent();
    const double longEdge = std::max(extent.width, extent.height);
    if (!(longEdge > largestSize))
        return image;
    return lanczosScaledFlat(image, largestSize / longEdge);
}

std::optional<Thumb> decodeUneditedThumbnail(const core::Photo& photo, int largestSize, OwnThumbnail use)
{
    try {
        const auto probe = io::probeImageFile(photo.url);
        if (!probe)
            return std::nullopt;
        const io::PixelSize pixelSize = io::sourcePixelSize(*probe);
        if (!(pixelSize.width > 0 && pixelSize.height > 0))
            return std::nullopt;
        const double longEdge = std::max(pixelSize.width, pixelSize.height);
        const int wanted = static_cast<int>(std::min<double>(largestSize, longEdge));
        bool decodedPixels = false;
        QImage bitmap = renderBitmap(
            fittedToLongEdge(imageOfUneditedFile(photo, *probe, wanted, use, decodedPixels), largestSize));
        // Eight decodes on many worker threads leave megabytes of freed buffers in each thread's
        // malloc arena; handing them back keeps the lane's resident peak near its live one. A
        // file's own thumbnail leaves kilobytes: trimming every arena after each one only buys
        // TLB flushes and page faults on every worker.
        // Under AddressSanitizer, malloc is the sanitizer's and glibc's arenas were never set
        // up: trimming them crashes.
#if !defined(__SANITIZE_ADDRESS__)
        if (decodedPixels)
            ::malloc_trim(0);
#endif
        if (bitmap.isNull())
            return std::nullopt;
        return Thumb{std::move(bitmap), pixelSize};
    } catch (const std::exception&) {
        return std::nullopt; // out of memory on a hostile file: no thumbnail, never a crash
    }
}

std::optional<Thumb> renderEditedThumbnail(const core::Photo& photo, const core::Adjustments& edit,
                                           RenderWork& gate, const std::function<bool()>& isAbandoned,
                                           int largestSize)
{
    if (isAbandoned())
        return std::nullopt;
    const auto fileSize = io::filePixelSize(photo.url);
    if (!fileSize || !(fileSize->width > 0 && fileSize->height > 0))
        return std::nullopt;
    const std::int64_t estimate = estimatedWorkBytes(fileSize);
    if (!gate.admit(estimate, isAbandoned))
        return std::nullopt;
    AdmittedRender admitted(gate, estimate);
    try {
        ImageSource::OpenOptions options;
        options.isRaw = photo.isRaw;
        options.scale = std::min(1.0, largestSize / std::max(fileSize->width, fileSize->height));
        auto source = ImageSource::open(photo.url, options);
        if (!source || !gate.waitQuiet(isAbandoned))
            return std::nullopt;
        const Image edited = source->renderEdited(edit);
        if (edited.isNull() || !gate.waitQuiet(isAbandoned))
            return std::nullopt;
        QImage bitmap = renderBitmap(fittedToLongEdge(edited, largestSize));
        if (bitmap.isNull())
            return std::nullopt;
        return Thumb{std::move(bitmap), editedPixelSize(edit, *fileSize)};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace pipeline

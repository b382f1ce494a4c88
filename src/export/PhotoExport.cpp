#include "export/PhotoExport.h"

#include "export/DevelopmentScale.h"
#include "export/PixelResize.h"
#include "export/ReducedFraming.h"
#include "export/detail/TransferCurve.h"
#include "pipeline/admission/RenderWork.h"
#include "pipeline/engine/FlatEdges.h"
#include "pipeline/engine/RenderContext.h"
#include "pipeline/engine/RenderEngine.h"
#include "pipeline/engine/WorkEstimate.h"
#include "pipeline/graph/Pipeline.h"
#include "pipeline/io/ImageProbe.h"
#include "pipeline/kernels/detail/KernelMath.h"
#include "pipeline/source/ImageSource.h"


#include <algorithm>
#include <cmath>
#include <vector>

namespace exporting {
namespace {

using pipeline::Image;

void encodeRow(const pipeline::Rgba* pixels, int width, bool displayP3, std::span<std::uint16_t> out)
{
    for (int x = 0; x < width; ++x) {
        pipeline::Rgba p = pixels[x];
        if (p.a > 0 && p.a < 1) {
            p.r /= p.a;
            p.g /= p.a;
            p.b /= p.a;
        }
        pipeline::kernels::Vec3 c{p.r, p.g, p.b};
        if (displayP3)
            c = pipeline::kernels::detail::kP3FromSrgb * c;
        // Both output spaces use the sRGB transfer curve.
        out[4 * x] = detail::codeFromLinear(c.x);
        out[4 * x + 1] = detail::codeFromLinear(c.y);
        out[4 * x + 2] = detail::codeFromLinear(c.z);
        out[4 * x + 3] = 65535;
    }
}

/// Keeps a job counted in the render gate and a batch of the export context open for its life.
class AdmittedJob {
public:
    explicit AdmittedJob(std::int64_t estimate) : m_estimate(estimate) { pipeline::RenderEngine::shared().beginBatch(); }
    ~AdmittedJob()
    {
        pipeline::RenderEngine::shared().endBatch();
        pipeline::RenderWork::shared().finish(m_estimate);
    }
    AdmittedJob(const AdmittedJob&) = delete;
    AdmittedJob& operator=(const AdmittedJob&) = delete;

private:
    std::int64_t m_estimate;
};

// Straight to the long side the writer frames to the long edge, in one resampling: the writer
// then finds nothing left to resize. The short side is rounded outward, as everywhere in the
// chain, so the picture keeps its framing.
Image resizedForLongEdge(const Image& image, const ExportJob& job)
{
    const pipeline::IntRect pixels = image.extent().integral();
    const auto fit = fitToLongEdge(QSize(pixels.width, pixels.height), job.longEdge, job.borderFraction);
    if (!fit || fit->picture == QSize(pixels.width, pixels.height))
        return image; // never enlarged
    const pipeline::Rect e = image.extent();
    const double scale = std::max(fit->picture.width(), fit->picture.height()) / std::max(e.width, e.height);
    return pipeline::lanczosScaledFlat(image, scale, 1.0, pipeline::LanczosLobes::finalReduction);
}

std::expected<void, ExportFailure> exportWriter(const PhotoExport& request, const ExportJob& job)
{
    if (auto checked = checkOutput(job); !checked)
        return checked;
    if (job.isCancelled && job.isCancelled())
        return std::unexpected(ExportFailure::cancelled());

    pipeline::ImageSource::OpenOptions options;
    options.isRaw = request.photo.isRaw;
    double fullWidth = 0;
    double fullHeight = 0;
    options.scaleForSize = [&](double width, double height, pipeline::NativeReductions steps) {
        fullWidth = width;
        fullHeight = height;
        return developmentScale(request.recipe, width, height, job.longEdge, job.borderFraction, steps);
    };
    auto opened = pipeline::ImageSource::openExplained(request.photo.url, options);
    if (!opened)
        return std::unexpected(ExportFailure::of(core::ExportError::unreadable, request.photo.url.string())
                                   .withCause(request.photo.url, opened.error()));
    auto source = std::move(*opened);
    if (!pipeline::RenderWork::shared().waitQuiet(job.isCancelled))
        return std::unexpected(ExportFailure::cancelled());

    const auto framing = ReducedFraming::of(request.recipe, fullWidth, fullHeight, source->pixelScale());
    Image developed = source->renderForExport(framing ? framing->recipe : request.recipe);
    if (framing)
        developed = framing->apply(developed);
    if (developed.isNull())
        return std::unexpected(ExportFailure::of(core::ExportError::renderFailed, "development gave no image")
                                   .withCause(request.photo.url, "developing it gave no picture"));
    const auto space = request.colourSpace == OutputSpace::displayP3 ? pipeline::OutputSpace::displayP3
                                                                     : pipeline::OutputSpace::sRGB;
    const Image output = pipeline::Pipeline::convertOutput(resizedForLongEdge(developed, job), space);
    if (!pipeline::RenderWork::shared().waitQuiet(job.isCancelled))
        return std::unexpected(ExportFailure::cancelled());

    auto photo = renderSixteenBit(output, request.colourSpace);
    source.reset(); // the decoded file is no longer needed while encoding
    if (!photo)
        return std::unexpected(ExportFailure::of(core::ExportError::renderFailed, "no pixels rendered")
                                   .withCause(request.photo.url, "not enough memory for its finished pixels"));
    // Resized above to the fit's picture, so the writer only adds the fit's border.
    return writeExport(std::move(*photo), job);
}

} // namespace

bool neverCancelled()
{
    return false;
}

std::optional<RenderedPhoto> renderSixteenBit(const Image& image, OutputSpace space)
{
    const pipeline::IntRect rect = image.extent().integral();
    if (rect.isEmpty())
        return std::nullopt;
    auto photo = RenderedPhoto::makeUnset(rect.width, rect.height, space);
    if (!photo)
        return std::nullopt;
    const auto& context = *pipeline::RenderEngine::shared().exportContext();
    const bool displayP3 = space == OutputSpace::displayP3;
    // Rows are looked up here: QImage's row access is not meant for several threads at once.
    std::vector<std::span<std::uint16_t>> rows;
    rows.reserve(static_cast<std::size_t>(rect.height));
    for (int y = 0; y < rect.height; ++y)
        rows.push_back(photo->row(y));
    // Each run is encoded as its tile finishes, while its float pixels are still in cache: no
    // float copy of the photo, nor of a band of it, is ever made. Engine rows count upwards,
    // the photo's downwards.
    context.render(image, rect, [&](int x, int y, int count, const pipeline::Rgba* pixels) {
        const auto row = rows[static_cast<std::size_t>(rect.height - 1 - y)];
        encodeRow(pixels, count, displayP3, row.subspan(static_cast<std::size_t>(x) * 4));
    });
    return photo;
}

std::int64_t exportWorkEstimate(const PhotoExport& request)
{
    // Halvings reduce the least of the native steps, so the estimate never falls short.
    auto developedSize = pipeline::io::filePixelSize(request.photo.url);
    if (developedSize) {
        const double scale = developmentScale(request.recipe, developedSize->width, developedSize->height,
                                              request.job.longEdge, request.job.borderFraction,
                                              pipeline::NativeReductions::halvings);
        developedSize->width = std::max(1.0, std::ceil(developedSize->width * scale));
        developedSize->height = std::max(1.0, std::ceil(developedSize->height * scale));
    }
    return pipeline::estimatedWorkBytes(developedSize);
}

std::expected<void, ExportFailure> admitAndExport(const PhotoExport& request)
{
    ExportJob job = request.job;
    job.source = request.photo.url;
    const std::int64_t estimate = exportWorkEstimate(request);
    auto& gate = pipeline::RenderWork::shared();
    if (auto admitted = gate.admit(estimate, job.isCancelled); !admitted) {
        if (admitted.error() == pipeline::RenderWork::Refusal::cancelled)
            return std::unexpected(ExportFailure::cancelled());
        return std::unexpected(ExportFailure::of(core::ExportError::renderFailed, "too large to render")
                                   .withCause(request.photo.url, "too large to render in this computer's memory"));
    }
    const AdmittedJob counted(estimate);
    return exportWriter(request, job);
}

} // namespace exporting

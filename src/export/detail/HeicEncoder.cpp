#include "export/detail/Encoders.h"
#include "pipeline/io/HeifLibrary.h"

#include <libheif/heif.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <iterator>
#include <new>

namespace exporting::detail {

using pipeline::io::heif;

namespace {

struct Release {
    void operator()(heif_context* context) const { heif().heif_context_free(context); }
    void operator()(heif_encoder* encoder) const { heif().heif_encoder_release(encoder); }
    void operator()(heif_image* image) const { heif().heif_image_release(image); }
    void operator()(heif_image_handle* handle) const { heif().heif_image_handle_release(handle); }
};

using Context = std::unique_ptr<heif_context, Release>;
using Encoder = std::unique_ptr<heif_encoder, Release>;
using Image = std::unique_ptr<heif_image, Release>;
using Handle = std::unique_ptr<heif_image_handle, Release>;

std::string describe(const heif_error& error)
{
    return std::string("libheif: ") + (error.message != nullptr ? error.message : "unknown error");
}

heif_error appendToFile(heif_context*, const void* data, size_t size, void* userData)
{
    auto* file = static_cast<EncodedFile*>(userData);
    try {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        file->insert(file->end(), bytes, bytes + size);
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
    } catch (const std::bad_alloc&) {
        return heif_error{heif_error_Memory_allocation_error, heif_suberror_Unspecified, "no memory for the encoded file"};
    }
}

std::expected<void, std::string> addMetadata(heif_context* context, heif_image_handle* handle, const ExportMetadata& metadata)
{
    if (!metadata.exif.empty()) {
        const heif_error error =
            heif().heif_context_add_exif_metadata(context, handle, metadata.exif.data(), int(metadata.exif.size()));
        if (error.code != heif_error_Ok)
            return std::unexpected(describe(error));
    }
    if (!metadata.xmp.empty()) {
        const heif_error error =
            heif().heif_context_add_XMP_metadata(context, handle, metadata.xmp.data(), int(metadata.xmp.size()));
        if (error.code != heif_error_Ok)
            return std::unexpected(describe(error));
    }
    return {};
}

// BT.601 full-range YCbCr, what libheif converts RGB with and what decoders assume when the file
// names no matrix (it names none: the ICC profile takes its one colour box).
constexpr float kRedWeight = 0.299f;
constexpr float kBlueWeight = 0.114f;
constexpr float kGreenWeight = 1 - kRedWeight - kBlueWeight;

struct YCbCrPlanes {
    std::uint8_t* y;
    std::uint8_t* cb;
    std::uint8_t* cr;
    std::size_t yStride, chromaStride;
};

std::uint8_t eightBit(float value)
{
    return std::uint8_t(std::clamp(value + 0.5f, 0.0f, 255.0f));
}

// Luma of each pixel, and one chroma sample per `step` × `step` block from the block's mean colour:
// with the decoders' replicating upsampling, the mean is the sample that errs least.
void convertRows(const RenderedPhoto& photo, const YCbCrPlanes& planes, int step, int firstBlockRow, int endBlockRow)
{
    constexpr float kScale = 255.0f / 65535.0f;
    const int width = photo.width();
    for (int blockRow = firstBlockRow; blockRow < endBlockRow; ++blockRow) {
        const int top = blockRow * step;
        const int rows = std::min(step, photo.height() - top);
        for (int blockColumn = 0; blockColumn * step < width; ++blockColumn) {
            const int left = blockColumn * step;
            const int columns = std::min(step, width - left);
            float sum[3] = {};
            for (int y = top; y < top + rows; ++y) {
                const std::uint16_t* pixel = photo.row(y).data() + 4 * left;
                for (int x = 0; x < columns; ++x, pixel += 4) {
                    const float r = pixel[0] * kScale, g = pixel[1] * kScale, b = pixel[2] * kScale;
                    planes.y[std::size_t(y) * planes.yStride + std::size_t(left + x)] =
                        eightBit(kRedWeight * r + kGreenWeight * g + kBlueWeight * b);
                    sum[0] += r, sum[1] += g, sum[2] += b;
                }
            }
            const float count = float(rows * columns);
            const float r = sum[0] / count, g = sum[1] / count, b = sum[2] / count;
            const float luma = kRedWeight * r + kGreenWeight * g + kBlueWeight * b;
            const std::size_t at = std::size_t(blockRow) * planes.chromaStride + std::size_t(blockColumn);
            planes.cb[at] = eightBit(128 + (b - luma) / (2 * (1 - kBlueWeight)));
            planes.cr[at] = eightBit(128 + (r - luma) / (2 * (1 - kRedWeight)));
        }
    }
}

// The photo as the YCbCr image x265 takes, converted here in parallel from the 16-bit pixels:
// libheif's own conversion would start from 8-bit RGB and run on one thread.
std::expected<Image, std::string> ycbcrImage(const RenderedPhoto& photo, bool fullChroma)
{
    const int width = photo.width(), height = photo.height();
    const int step = fullChroma ? 1 : 2;
    const int chromaWidth = (width + step - 1) / step, chromaHeight = (height + step - 1) / step;
    heif_image* raw = nullptr;
    heif_error error = heif().heif_image_create(width, height, heif_colorspace_YCbCr, fullChroma ? heif_chroma_444 : heif_chroma_420, &raw);
    Image image(raw);
    if (error.code == heif_error_Ok)
        error = heif().heif_image_add_plane(raw, heif_channel_Y, width, height, 8);
    if (error.code == heif_error_Ok)
        error = heif().heif_image_add_plane(raw, heif_channel_Cb, chromaWidth, chromaHeight, 8);
    if (error.code == heif_error_Ok)
        error = heif().heif_image_add_plane(raw, heif_channel_Cr, chromaWidth, chromaHeight, 8);
    if (error.code != heif_error_Ok)
        return std::unexpected(describe(error));
    int yStride = 0, cbStride = 0, crStride = 0;
    YCbCrPlanes planes{heif().heif_image_get_plane(raw, heif_channel_Y, &yStride), heif().heif_image_get_plane(raw, heif_channel_Cb, &cbStride),
                       heif().heif_image_get_plane(raw, heif_channel_Cr, &crStride), 0, 0};
    planes.yStride = std::size_t(yStride);
    planes.chromaStride = std::size_t(cbStride);
    if (cbStride != crStride)
        return std::unexpected(std::string("libheif: chroma planes of different strides"));
    tbb::parallel_for(tbb::blocked_range<int>(0, chromaHeight), [&](const tbb::blocked_range<int>& range) {
        convertRows(photo, planes, step, range.begin(), range.end());
    });
    return image;
}

std::expected<void, std::string> configure(heif_encoder* encoder, const HeicTuning& tuning)
{
    heif_error error = heif().heif_encoder_set_lossy_quality(encoder, std::clamp(tuning.quality, 0, 100));
    if (error.code == heif_error_Ok)
        error = heif().heif_encoder_set_parameter_string(encoder, "preset", tuning.preset.c_str());
    if (error.code == heif_error_Ok)
        error = heif().heif_encoder_set_parameter_string(encoder, "chroma", tuning.fullChroma ? "444" : "420");
    for (const auto& [name, value] : tuning.options) {
        if (error.code != heif_error_Ok)
            break;
        error = heif().heif_encoder_set_parameter_string(encoder, ("x265:" + name).c_str(), value.c_str());
    }
    if (error.code != heif_error_Ok)
        return std::unexpected(describe(error));
    return {};
}

} // namespace

HeicTuning heicTuning(double quality)
{
    // JPEG quality in percent → libheif quality, measured with bench/export/heic_quality on the
    // sample photos (full size, 3000 and 1000 pixels wide) and a textured 24 MP DNG. Each point
    // keeps the HEIC smaller than the JPEG on every photo, with a point to spare, and is no
    // higher than the HEIC needs to match the JPEG's luma SSIM on the photo that needs most.
    // Below JPEG's 90 no one mapping does both on every photo: the smallest file wins, and the
    // smoothest and the noisiest photos come out up to 0.02 SSIM below their JPEG at a third to
    // a half of its size; the others match it or do better. From 90 JPEG keeps full colour
    // resolution, hence the step. Between the points the mapping is linear.
    struct Point {
        double jpeg, heic;
    };
    static constexpr Point kPoints[] = {{10, 14}, {20, 21}, {30, 30}, {40, 33}, {50, 34}, {60, 36}, {70, 40}, {75, 42},
                                        {80, 45}, {85, 49}, {90, 61}, {92, 63}, {95, 71}, {98, 77}, {100, 85}};
    const double percent = std::isfinite(quality) ? std::clamp(quality * 100, kPoints[0].jpeg, 100.0) : 85.0;
    const auto upper = std::find_if(std::begin(kPoints) + 1, std::end(kPoints) - 1, [&](const Point& p) { return p.jpeg >= percent; });
    const Point& lower = *(upper - 1);
    const double heic = lower.heic + (upper->heic - lower.heic) * (percent - lower.jpeg) / (upper->jpeg - lower.jpeg);

    HeicTuning tuning;
    tuning.quality = int(std::lround(heic));
    // The medium preset makes files a tenth to a fifth smaller at equal SSIM but takes three
    // times as long; ultrafast keeps a 24 MP export within about twice its JPEG export.
    tuning.preset = "ultrafast";
    return tuning;
}

std::expected<EncodedFile, std::string> encodeHeic(const EncodeInput& input)
{
    return encodeHeic(input, heicTuning(input.quality));
}

std::expected<EncodedFile, std::string> encodeHeic(const EncodeInput& input, const HeicTuning& tuning)
{
    if (!pipeline::io::loadHeifLibrary())
        return std::unexpected(std::string("libheif is not available"));
    Context context(heif().heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    heif_error error = heif().heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder);
    Encoder encoder(rawEncoder);
    if (error.code != heif_error_Ok)
        return std::unexpected(describe(error));
    if (auto configured = configure(rawEncoder, tuning); !configured)
        return std::unexpected(configured.error());

    auto image = ycbcrImage(input.photo, tuning.fullChroma);
    if (!image)
        return std::unexpected(image.error());
    if (!input.iccProfile.empty())
        heif().heif_image_set_raw_color_profile(image->get(), "prof", input.iccProfile.data(), input.iccProfile.size());

    heif_image_handle* rawHandle = nullptr;
    error = heif().heif_context_encode_image(context.get(), image->get(), encoder.get(), nullptr, &rawHandle);
    Handle handle(rawHandle);
    if (error.code != heif_error_Ok)
        return std::unexpected(describe(error));
    if (auto added = addMetadata(context.get(), rawHandle, input.metadata); !added)
        return std::unexpected(added.error());
    heif_writer writer{1, appendToFile};
    EncodedFile file;
    error = heif().heif_context_write(context.get(), &writer, &file);
    if (error.code != heif_error_Ok)
        return std::unexpected(describe(error));
    return file;
}

} // namespace exporting::detail

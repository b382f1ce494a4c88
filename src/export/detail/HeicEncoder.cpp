#include "export/detail/Encoders.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace exporting::detail {

namespace {

struct Release {
    void operator()(heif_context* context) const { heif_context_free(context); }
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
    void operator()(heif_image* image) const { heif_image_release(image); }
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};

using Context = std::unique_ptr<heif_context, Release>;
using Encoder = std::unique_ptr<heif_encoder, Release>;
using Image = std::unique_ptr<heif_image, Release>;
using Handle = std::unique_ptr<heif_image_handle, Release>;

std::string describe(const heif_error& error)
{
    return std::string("libheif: ") + (error.message != nullptr ? error.message : "unknown error");
}

void initialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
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
            heif_context_add_exif_metadata(context, handle, metadata.exif.data(), int(metadata.exif.size()));
        if (error.code != heif_error_Ok)
            return std::unexpected(describe(error));
    }
    if (!metadata.xmp.empty()) {
        const heif_error error =
            heif_context_add_XMP_metadata(context, handle, metadata.xmp.data(), int(metadata.xmp.size()));
        if (error.code != heif_error_Ok)
            return std::unexpected(describe(error));
    }
    return {};
}

std::expected<Image, std::string> interleavedImage(const RenderedPhoto& photo)
{
    heif_image* raw = nullptr;
    heif_error error = heif_image_create(photo.width(), photo.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &raw);
    Image image(raw);
    if (error.code != heif_error_Ok)
        return std::unexpected(describe(error));
    error = heif_image_add_plane(raw, heif_channel_interleaved, photo.width(), photo.height(), 8);
    if (error.code != heif_error_Ok)
        return std::unexpected(describe(error));
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(raw, heif_channel_interleaved, &stride);
    const std::vector<std::uint8_t> rgb = eightBitRgb(photo);
    const std::size_t rowBytes = std::size_t(photo.width()) * 3;
    for (int y = 0; y < photo.height(); ++y)
        std::memcpy(plane + std::size_t(y) * std::size_t(stride), rgb.data() + std::size_t(y) * rowBytes, rowBytes);
    return image;
}

} // namespace

std::expected<EncodedFile, std::string> encodeHeic(const EncodeInput& input)
{
    initialiseOnce();
    Context context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    heif_error error = heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder);
    Encoder encoder(rawEncoder);
    if (error.code != heif_error_Ok)
        return std::unexpected(describe(error));
    heif_encoder_set_lossy_quality(encoder.get(), std::clamp(int(std::lround(input.quality * 100)), 0, 100));

    auto image = interleavedImage(input.photo);
    if (!image)
        return std::unexpected(image.error());
    if (!input.iccProfile.empty())
        heif_image_set_raw_color_profile(image->get(), "prof", input.iccProfile.data(), input.iccProfile.size());

    heif_image_handle* rawHandle = nullptr;
    error = heif_context_encode_image(context.get(), image->get(), encoder.get(), nullptr, &rawHandle);
    Handle handle(rawHandle);
    if (error.code != heif_error_Ok)
        return std::unexpected(describe(error));
    if (auto added = addMetadata(context.get(), rawHandle, input.metadata); !added)
        return std::unexpected(added.error());
    heif_writer writer{1, appendToFile};
    EncodedFile file;
    error = heif_context_write(context.get(), &writer, &file);
    if (error.code != heif_error_Ok)
        return std::unexpected(describe(error));
    return file;
}

} // namespace exporting::detail

/*
 * Creates 16-bit RGBA photos and hands out their rows. New photos get their memory from the pixel
 * allocator and pass it to a QImage, whose cleanup function frees it; converted ones use whatever
 * memory Qt gives them. Failures come back as an empty optional.
 */
#include "export/RenderedPhoto.h"

#include "platform/PixelMemory.h"

#include <limits>
#include <new>
#include <utility>

namespace exporting {

std::optional<RenderedPhoto> RenderedPhoto::make(int width, int height, OutputSpace space)
{
    auto photo = makeUnset(width, height, space);
    if (photo)
        photo->m_image.fill(QColor(0, 0, 0));
    return photo;
}

std::optional<RenderedPhoto> RenderedPhoto::makeUnset(int width, int height, OutputSpace space)
{
    if (width < 1 || height < 1)
        return std::nullopt;
    // Four channels of two bytes each.
    constexpr std::size_t kPixelBytes = 8;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * kPixelBytes;
    // Dividing by the height, already known to be at least 1, tests the total size without
    // computing a product that could overflow.
    if (rowBytes > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max()) / static_cast<std::size_t>(height))
        return std::nullopt;
    // Image-sized memory comes from the pixel allocator (huge pages for large photos); the
    // image frees it when its last copy goes.
    auto* memory = new (std::nothrow) platform::PixelMemory;
    if (!memory)
        return std::nullopt;
    try {
        *memory = platform::allocatePixelMemory(rowBytes * static_cast<std::size_t>(height));
    } catch (const std::bad_alloc&) {
        // No image owns the holder yet, so it is deleted by hand.
        delete memory;
        return std::nullopt;
    }
    QImage image(
        reinterpret_cast<uchar*>(memory->get()), width, height, static_cast<qsizetype>(rowBytes), QImage::Format_RGBA64,
        [](void* info) { delete static_cast<platform::PixelMemory*>(info); }, memory);
    if (image.isNull()) {
        // A null image has not taken the memory over, so its cleanup function will not free it.
        delete memory;
        return std::nullopt;
    }
    return RenderedPhoto(std::move(image), space);
}

std::optional<RenderedPhoto> RenderedPhoto::fromImage(const QImage& image, OutputSpace space)
{
    if (image.isNull())
        return std::nullopt;
    QImage converted = image.convertToFormat(QImage::Format_RGBA64);
    if (converted.isNull())
        return std::nullopt;
    return RenderedPhoto(std::move(converted), space);
}

std::span<std::uint16_t> RenderedPhoto::row(int y)
{
    // Asking for a writable row first detaches an image that shares its pixels, so other copies
    // stay unchanged; the const overload never copies.
    return {reinterpret_cast<std::uint16_t*>(m_image.scanLine(y)), std::size_t(width()) * 4};
}

std::span<const std::uint16_t> RenderedPhoto::row(int y) const
{
    return {reinterpret_cast<const std::uint16_t*>(m_image.constScanLine(y)), std::size_t(width()) * 4};
}

} // namespace exporting

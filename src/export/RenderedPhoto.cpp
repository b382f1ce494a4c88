#include "export/RenderedPhoto.h"

#include <utility>

namespace exporting {

std::optional<RenderedPhoto> RenderedPhoto::make(int width, int height, OutputSpace space)
{
    if (width < 1 || height < 1)
        return std::nullopt;
    QImage image(width, height, QImage::Format_RGBA64);
    if (image.isNull())
        return std::nullopt;
    image.fill(QColor(0, 0, 0));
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
    return {reinterpret_cast<std::uint16_t*>(m_image.scanLine(y)), std::size_t(width()) * 4};
}

std::span<const std::uint16_t> RenderedPhoto::row(int y) const
{
    return {reinterpret_cast<const std::uint16_t*>(m_image.constScanLine(y)), std::size_t(width()) * 4};
}

} // namespace exporting

#pragma once

#include "export/ExportFormat.h"

#include <QImage>

#include <cstdint>
#include <optional>
#include <span>

namespace exporting {

/// A developed photo as the writer takes it: 16-bit RGBA, interleaved, top row first, already in
/// the output colour space with that space's transfer curve (both spaces use the sRGB curve), so
/// 0 is black and 65535 full white.
///
/// The photo is opaque: the writers ignore the fourth channel (fill it with 65535). Whoever
/// renders the photo for an export converts the engine's working-space pixels to this form;
/// `row()` gives each row to fill.
///
/// The pixels live in a `QImage` of format RGBA64 (same layout), so that the stamp and the border
/// can be drawn with `QPainter`. A value: copying shares the pixels until one copy writes.
/// Thread contract: one thread at a time per value; distinct values are independent.
class RenderedPhoto {
public:
    /// An opaque black photo of the given size; nothing when a side is below 1 or the memory
    /// cannot be had.
    static std::optional<RenderedPhoto> make(int width, int height, OutputSpace space);
    /// The same with its pixels left unset, for a writer that fills every row.
    static std::optional<RenderedPhoto> makeUnset(int width, int height, OutputSpace space);
    /// Any `QImage` converted to 16-bit RGBA (taken as being in `space`); nothing when it is null.
    static std::optional<RenderedPhoto> fromImage(const QImage& image, OutputSpace space);

    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    QSize size() const { return m_image.size(); }
    OutputSpace space() const { return m_space; }

    /// The 4 × width values of row `y` (0 is the top).
    std::span<std::uint16_t> row(int y);
    std::span<const std::uint16_t> row(int y) const;

    const QImage& image() const { return m_image; }
    QImage& image() { return m_image; }

private:
    RenderedPhoto(QImage image, OutputSpace space) : m_image(std::move(image)), m_space(space) {}

    QImage m_image; // Format_RGBA64
    OutputSpace m_space;
};

} // namespace exporting

#pragma once

#include "core/Date.h"
#include "export/DateStampStyle.h"
#include "export/RenderedPhoto.h"

#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QTimeZone>

#include <filesystem>
#include <optional>

namespace exporting {

/// The capture date imprinted in the bottom-right corner of an export: slanted orange
/// seven-segment digits with points between day, month and year, sized by the photo's shorter
/// side and inset from its edges.
///
/// Every failure (no date, a photo too small, a drawing that cannot be made) leaves the photo
/// without a stamp; the export never fails because of it. Pure functions, any thread.
struct DateStamp {
    DateStamp() = delete;

    /// A drawn stamp: a transparent 8-bit premultiplied sRGB image, and the bounds of the drawn
    /// shapes measured from the image's lower-left corner with y growing upwards.
    struct Stamp {
        QImage image;
        QRectF shapeBoundsYUp;
    };

    /// When the photo was taken: the first of the EXIF original, the EXIF digitised and the TIFF
    /// date-time that reads as "yyyy:MM:dd HH:mm:ss" (spaces and tabs around it ignored) in the
    /// system's time zone; otherwise the file's creation date, which may be unknown.
    static std::optional<core::Date> captureDate(const std::filesystem::path& file);

    /// "dd.MM.yy" or "MM.dd.yy" of `date` in `zone`; nothing for the style `none`.
    static std::optional<QString> text(core::Date date, DateStampStyle style,
                                       const QTimeZone& zone = QTimeZone::systemTimeZone());

    /// Draws `text` into `photo` (after the output conversion, before the border). Returns
    /// whether it did: a photo whose shorter side is 32 pixels or less gets no stamp.
    static bool apply(const QString& text, RenderedPhoto& photo);

    /// The stamp of `text` at glyph height `height` pixels, or nothing when it cannot be drawn.
    static std::optional<Stamp> render(const QString& text, double height);

    /// The outline of `text` at glyph height `height`, in stamp coordinates (origin at the lower
    /// left, y up), slant applied.
    static QPainterPath outline(const QString& text, double height);

    /// The stamp's pixel size for `text` at `height`: room for the margins, the slant and every
    /// character's advance.
    static QSize stampSize(const QString& text, double height);
};

} // namespace exporting

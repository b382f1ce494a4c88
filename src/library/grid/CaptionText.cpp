/*
 * Makes the size and date texts of grid captions. The size is the plain pixel size unless a crop
 * row is set, in which case it goes through the core crop geometry. The "Edited" line reuses the
 * caption date, so both share one format.
 */
#include "library/grid/CaptionText.h"

#include "core/AdjustmentTable.h"
#include "core/CropGeometry.h"
#include "library/grid/DateText.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace library {

namespace {

bool hasCrop(const core::Adjustments& edit)
{
    // The rows come from the adjustment table, so a row added to its crop group is taken into
    // account here without a change.
    return std::ranges::any_of(core::AdjustmentSpec::all(), [&](const core::AdjustmentSpec& row) {
        return row.group == core::AdjustmentSpec::Group::crop && edit.*row.keyPath != 0;
    });
}

} // namespace

QString photoDimensionsText(const core::PhotoMeta& meta, const core::Adjustments* edit)
{
    if (edit == nullptr || !hasCrop(*edit))
        return QStringLiteral("%1 × %2").arg(meta.width).arg(meta.height);
    const auto W = static_cast<double>(meta.width);
    const auto H = static_cast<double>(meta.height);
    const core::Adjustments crop = edit->sanitized();
    core::Rect rect = core::cropRect(crop, W, H);
    const double angle = core::cropRotationRadians(crop.straighten);
    // The rectangle is refitted before its size is taken, and only when it does not fit at this
    // angle.
    if (!core::cropRectFits(rect, W, H, angle))
        rect = core::fitCropRect(rect, W, H, angle);
    // The exported file's size, to the pixel.
    const core::CropPixels size = core::cropPixelSize(rect);
    return QStringLiteral("%1 × %2").arg(size.width).arg(size.height);
}

QString captionDateText(core::Date date)
{
    // Rounded, not truncated: a product that lands just below a whole millisecond would otherwise
    // lose one.
    const auto milliseconds = static_cast<qint64>(std::llround(date.secondsSince1970 * 1000.0));
    const QLocale locale;
    const QString format = dateFormatWithoutWeekday(locale, true) + u' ' + locale.timeFormat(QLocale::ShortFormat);
    return locale.toString(QDateTime::fromMSecsSinceEpoch(milliseconds), format);
}

std::optional<QString> editedCaptionText(std::optional<core::Date> editedAt)
{
    if (!editedAt)
        return std::nullopt;
    return QStringLiteral("Edited ") + captionDateText(*editedAt);
}

} // namespace library

#include "library/grid/CaptionText.h"

#include "core/AdjustmentTable.h"
#include "core/CropGeometry.h"
#include "library/grid/DateText.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace library {

namespace {

constexpr double kMaxCropEdge = 0.98;
constexpr double kMinCropSpan = 0.02;

bool hasCrop(const core::Adjustments& edit)
{
    return std::ranges::any_of(core::AdjustmentSpec::all(), [&](const core::AdjustmentSpec& row) {
        return row.group == core::AdjustmentSpec::Group::crop && edit.*row.keyPath != 0;
    });
}

QString sizeText(double width, double height)
{
    return QStringLiteral("%1 × %2").arg(static_cast<qint64>(std::round(width))).arg(static_cast<qint64>(std::round(height)));
}

} // namespace

QString photoDimensionsText(const core::PhotoMeta& meta, const core::Adjustments* edit)
{
    const auto W = static_cast<double>(meta.width);
    const auto H = static_cast<double>(meta.height);
    if (edit == nullptr || !hasCrop(*edit))
        return sizeText(W, H);
    const core::Adjustments crop = edit->sanitized();
    core::Rect rect{std::min(crop.cropLeft, kMaxCropEdge) * W, std::min(crop.cropBottom, kMaxCropEdge) * H,
                    std::max(1 - crop.cropLeft - crop.cropRight, kMinCropSpan) * W,
                    std::max(1 - crop.cropTop - crop.cropBottom, kMinCropSpan) * H};
    const double angle = -crop.straighten * std::numbers::pi / 180;
    if (!core::cropRectFits(rect, W, H, angle))
        rect = core::fitCropRect(rect, W, H, angle);
    return sizeText(rect.width, rect.height);
}

QString captionDateText(core::Date date)
{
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

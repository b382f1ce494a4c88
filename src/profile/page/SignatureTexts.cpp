#include "profile/page/SignatureTexts.h"

#include "profile/stats/ProfileFormats.h"

#include <cmath>

namespace profile {
namespace {

const QString kAbsent = QStringLiteral("–");

// Far beyond any lens or exposure, and small enough to stay an integer when written whole.
constexpr double kLargestReading = 1e9;

bool isRecordable(double value) { return value > 0 && value < kLargestReading; }

} // namespace

QString apertureText(std::optional<double> aperture)
{
    if (!aperture || !isRecordable(*aperture))
        return kAbsent;
    return QStringLiteral("ƒ/") + compactNumber(*aperture);
}

QString shutterText(std::optional<double> seconds)
{
    if (!seconds || !isRecordable(*seconds))
        return kAbsent;
    if (*seconds >= 0.5)
        return compactNumber(*seconds) + QStringLiteral(" s");
    // A time so short that its reciprocal leaves the integers is no camera's reading.
    const double reciprocal = std::round(1.0 / *seconds);
    if (!(reciprocal < 1e15))
        return kAbsent;
    return QStringLiteral("1/") + QString::number(static_cast<long long>(reciprocal)) + QStringLiteral(" s");
}

QString isoText(std::optional<std::int64_t> iso)
{
    if (!iso)
        return kAbsent;
    return QStringLiteral("ISO ") + QString::number(static_cast<long long>(*iso));
}

std::optional<QString> rawShareText(std::optional<double> rawShare)
{
    if (!rawShare || !std::isfinite(*rawShare))
        return std::nullopt;
    return percentText(*rawShare) + QStringLiteral(" RAW");
}

} // namespace profile

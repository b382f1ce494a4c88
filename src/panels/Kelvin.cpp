/*
 * Converts between the temperature slider's shift and Kelvin by way of mired, a million divided by
 * Kelvin, and formats slider values as text. temperatureShift undoes kelvinOf within the limits,
 * and takes those limits from kelvinBounds, which puts the slider's two ends through kelvinOf.
 */
#include "panels/Kelvin.h"

#include <algorithm>
#include <cmath>

namespace panels {
namespace {

constexpr double kMired = 1'000'000;
constexpr double kLowestKelvin = 2000;
constexpr double kHighestKelvin = 50000;

const core::AdjustmentSpec::Range& temperatureRange()
{
    static const core::AdjustmentSpec::Range range = core::AdjustmentSpec::find("temperature")->range;
    return range;
}

} // namespace

std::optional<double> usableAsShotKelvin(std::optional<double> asShot)
{
    if (!asShot || !std::isfinite(*asShot) || *asShot <= 0)
        return std::nullopt;
    return asShot;
}

double kelvinOf(double shift, double asShot)
{
    // An as-shot 5000 K is 200 mired: a shift of 50 leaves 150, about 6667 K, and a shift of -50
    // gives 250, 4000 K.
    const double mired = kMired / asShot - shift;
    // Negative mired would give a negative quotient, which the clamp would send to the 2000 K end
    // instead.
    if (!(mired > 1))
        return kHighestKelvin;
    return std::clamp(kMired / mired, kLowestKelvin, kHighestKelvin);
}

core::AdjustmentSpec::Range kelvinBounds(double asShot)
{
    return {kelvinOf(temperatureRange().lower, asShot), kelvinOf(temperatureRange().upper, asShot)};
}

double temperatureShift(double typed, double asShot)
{
    const double kelvin = kelvinBounds(asShot).clamp(std::isfinite(typed) ? typed : kelvinOf(0, asShot));
    return temperatureRange().clamp(kMired / asShot - kMired / kelvin);
}

QString wholeNumberText(double value)
{
    return QString::number(std::round(value) + 0.0, 'f', 0); // + 0.0: no "-0"
}

QString valueText(core::AdjustmentSpec::Format format, double value, std::optional<double> asShotKelvin)
{
    using Format = core::AdjustmentSpec::Format;
    if (format == Format::kelvin && asShotKelvin)
        return wholeNumberText(kelvinOf(value, *asShotKelvin)) + QStringLiteral(" K");
    // Values that would print as zero are caught first, so no sign appears before it.
    if (format == Format::ev)
        return std::abs(value) < 0.005 ? QStringLiteral("0.00 EV") : QString::asprintf("%+.2f EV", value);
    return std::abs(value) < 0.5 ? QStringLiteral("0") : QString::asprintf("%+.0f", value);
}

} // namespace panels

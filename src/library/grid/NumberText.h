#pragma once

#include <QLocale>
#include <QString>

namespace library {

/// `value` with zero up to `maxFractionDigits` fraction digits and no digit grouping, in `locale`
/// ("35", "1.8", or "23,5" in German).
QString formatDecimal(double value, int maxFractionDigits, const QLocale& locale);

/// An exposure time for display: "1/250 s" up to 1/1.9 s, else "0.6 s", "30 s" in the user's
/// locale; "Unknown" for a time that is not positive and finite.
QString shutterText(double seconds);

} // namespace library

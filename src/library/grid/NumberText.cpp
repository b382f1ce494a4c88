/*
 * Prints numbers for display; shutterText uses formatDecimal for the longer times it does not show
 * as a fraction.
 */
#include "library/grid/NumberText.h"

#include "library/metadata/MetadataText.h"

#include <cmath>

namespace library {

QString formatDecimal(double value, int maxFractionDigits, const QLocale& locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = plain.toString(value, 'f', maxFractionDigits);
    const QString point = plain.decimalPoint();
    // Without this guard a whole number would lose its own zeros, 100 becoming 1.
    if (maxFractionDigits > 0 && text.contains(point)) {
        while (text.endsWith(plain.zeroDigit()))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    // A small negative such as -0.04 at one digit is trimmed to "-0".
    if (text == QStringLiteral("-0"))
        text = plain.toString(0);
    return text;
}

QString shutterText(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return QStringLiteral("Unknown");
    // 0.004 gives 250 and "1/250 s"; 0.6 gives 1.67 and falls through to "0.6 s".
    if (seconds < 1 && 1 / seconds >= 1.9) {
        if (const auto denominator = intIfRepresentable(std::round(1 / seconds)))
            return QStringLiteral("1/%1 s").arg(*denominator);
        return QString::asprintf("%.3g s", seconds);
    }
    return formatDecimal(seconds, 1, QLocale()) + QStringLiteral(" s");
}

} // namespace library

/*
 * Prepares the values and labels of the filter groups. Both list functions work alike: join the
 * present and chosen values, sort them with the unknown value last, then drop repeats, which the
 * sort has made neighbours.
 */
#include "browser/FilterValues.h"

#include "library/grid/NameOrder.h"
#include "library/grid/NumberText.h"

#include <algorithm>

namespace browser {

std::vector<std::string> filterNameValues(const std::vector<std::string>& present, const std::vector<std::string>& chosen)
{
    std::vector<std::string> values(present);
    values.insert(values.end(), chosen.begin(), chosen.end());
    library::NameOrder order;
    std::sort(values.begin(), values.end(), [&order](const std::string& a, const std::string& b) {
        // When just one name is empty, the other goes first.
        if (a.empty() != b.empty())
            return b.empty();
        // Names that compare equal but differ in spelling fall back to plain string order, so
        // identical strings end up side by side for `unique`.
        return order.compareNames(a, b) < 0 || (order.compareNames(a, b) == 0 && a < b);
    });
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

std::vector<double> filterFocalValues(const std::vector<double>& present, const std::vector<double>& chosen)
{
    std::vector<double> values(present);
    values.insert(values.end(), chosen.begin(), chosen.end());
    // Present 35, 0 and chosen 24, 35 give 24, 35, 0.
    std::sort(values.begin(), values.end(), [](double a, double b) {
        if ((a == 0) != (b == 0))
            return b == 0;
        return a < b;
    });
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

QString filterNameLabel(const std::string& name)
{
    return name.empty() ? QStringLiteral("Unknown") : QString::fromStdString(name);
}

QString filterFocalLabel(double millimetres, const QLocale& locale)
{
    if (millimetres == 0)
        return QStringLiteral("Unknown");
    return library::formatDecimal(millimetres, 2, locale) + QStringLiteral(" mm");
}

QString filterFormatLabel(const std::string& format)
{
    // Any format other than "RAW" gets the general label.
    return format == "RAW" ? QStringLiteral("RAW") : QStringLiteral("JPEG / HEIC / other images");
}

} // namespace browser

#pragma once

#include <QLocale>
#include <QString>

#include <string>
#include <vector>

namespace browser {

/// The values a filter group lists: those the library's photos have together with those already
/// chosen (so a chosen value can always be cleared), without repeats. Names come in file-browser
/// order with "" (no name) last; focal lengths ascending with 0 (none) last.
std::vector<std::string> filterNameValues(const std::vector<std::string>& present, const std::vector<std::string>& chosen);
std::vector<double> filterFocalValues(const std::vector<double>& present, const std::vector<double>& chosen);

/// "Unknown" for the empty name.
QString filterNameLabel(const std::string& name);
/// The number with 0 to 2 fraction digits and " mm" ("4.25 mm", "35 mm"); "Unknown" for 0.
QString filterFocalLabel(double millimetres, const QLocale& locale = QLocale());
/// "RAW"; "JPEG / HEIC / other images" for "Bitmap".
QString filterFormatLabel(const std::string& format);

} // namespace browser

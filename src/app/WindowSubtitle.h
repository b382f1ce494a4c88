#pragma once

#include <QString>

namespace app {

/// The main window's subtitle: the grid's text in the library ("248 Photos · 3 selected"); in
/// the editor the photo's pixel size as "6000 × 4000", empty while the size is not known.
QString windowSubtitle(const QString& gridText, bool editing, double imageWidth, double imageHeight);

} // namespace app

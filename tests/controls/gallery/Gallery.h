#pragma once

#include <QString>
#include <QStringList>

namespace gallery {

/// Renders every control of the kit in its states, in light and dark, with and without Reduce
/// Motion, as PNG files in `folder`;
/// returns the files written. Needs a QApplication.
QStringList renderGallery(const QString& folder);

} // namespace gallery

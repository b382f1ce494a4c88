#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace controls {

/// Text from outside (file names, EXIF strings, mask names) must never be read as Qt rich text:
/// Qt guesses "rich" for any string that looks like markup.

/// A tooltip that shows `text` literally, whatever markup it seems to hold.
QString plainToolTip(const QString& text);
void setPlainToolTip(QWidget& widget, const QString& text);
/// Sets `text` on `label` as plain text.
void setPlainText(QLabel& label, const QString& text);

} // namespace controls

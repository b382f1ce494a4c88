#pragma once

class QWidget;

namespace controls {

/// Whether `widget` is a field that types text (line and text edits, spin boxes): a focus the
/// program leaves where it is when it would otherwise move the keys elsewhere. False for null.
bool isTextField(const QWidget* widget);

} // namespace controls

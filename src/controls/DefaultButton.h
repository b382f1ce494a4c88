#pragma once

class QAbstractButton;
class QWidget;

namespace controls {

/// Names `button`, a part of `sheet`, the button Return presses anywhere in the sheet (its
/// default, as a dialog's confirming button is); null takes the name away. The name lives as
/// long as both do. Main thread only.
void setDefaultButton(QWidget& sheet, QAbstractButton* button);

/// The default button of the sheet or dialog `widget` lies in (itself included): the nearest
/// one named by `setDefaultButton` around it, else the default button its message box was given.
/// Null outside any: there the focused control keeps its own Return.
QAbstractButton* defaultButtonAround(const QWidget& widget);

} // namespace controls

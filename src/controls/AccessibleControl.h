#pragma once

#include <QAccessible>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace controls {

/// What a self-painted control tells assistive technologies (screen readers, switch access):
/// its role, extra state, value text, an adjustable value and the actions they may run. A widget
/// class inherits it beside `QWidget`; constructing the first one installs, once per process,
/// the accessibility factory that serves every such widget with one interface offering Qt's
/// value interface (when `accessibleRange` has one) and action interface.
///
/// The interface asks the widget on every query, so it always tells the current state; it is
/// built when first asked for and lives as long as the widget. Main thread only.
class AccessibleControl {
public:
    /// An adjustable value: what the value interface reports; `step` is what one increase or
    /// decrease moves it by.
    struct Range {
        double value = 0;
        double minimum = 0;
        double maximum = 0;
        double step = 0;
    };

    virtual ~AccessibleControl() = default;

    virtual QAccessible::Role accessibleRole() const = 0;
    /// Adds to the state Qt derives from the widget (focus, disabled, invisible).
    virtual void addAccessibleState(QAccessible::State& state) const { (void)state; }
    /// The value read out (`QAccessible::Value`); empty for none.
    virtual QString accessibleValueText() const { return {}; }
    /// The adjustable value; none means no value interface.
    virtual std::optional<Range> accessibleRange() const { return std::nullopt; }
    /// An assistive technology sets the value (a value interface only).
    virtual void setAccessibleValue(double value) { (void)value; }
    /// Names of `QAccessibleActionInterface` (press, increase, decrease…) the control offers now.
    virtual QStringList accessibleActionNames() const { return {}; }
    /// Runs one of `accessibleActionNames()`; other names never reach it.
    virtual void doAccessibleAction(const QString& name) { (void)name; }
    /// The child widgets exposed as accessible children; none keeps Qt's own list (all children).
    virtual std::optional<QList<QWidget*>> accessibleChildren() const { return std::nullopt; }

protected:
    AccessibleControl();
};

/// Tells assistive technologies that `widget`'s value changed, when any is listening.
void announceValueChange(QWidget* widget, double value);
/// Tells assistive technologies that `widget`'s selected state changed, when any is listening.
void announceSelectionChange(QWidget* widget);

} // namespace controls

/*
 * Connects self-painted widgets to Qt's accessibility. Constructing a control installs a factory,
 * which builds an adapter for a widget that is also an AccessibleControl. The adapter turns Qt's
 * queries into calls to the control's virtual methods and falls back to QAccessibleWidget where
 * the control gives no answer. The two announce functions work the other way, sending an event out
 * when a widget's value or selection has changed.
 */
#include "controls/AccessibleControl.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace controls {
namespace {

/// Serves one `AccessibleControl` widget. It finds the control again at every call: while the
/// widget is being destroyed, its `AccessibleControl` part is gone before Qt drops this interface.
class ControlAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    ControlAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QAccessible::Role role() const override
    {
        const AccessibleControl* c = control();
        return c ? c->accessibleRole() : QAccessibleWidget::role();
    }

    QAccessible::State state() const override
    {
        // Qt's own flags are filled in first, so the control can add to them or change them.
        QAccessible::State state = QAccessibleWidget::state();
        if (const AccessibleControl* c = control())
            c->addAccessibleState(state);
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        const AccessibleControl* c = control();
        if (t == QAccessible::Value && c)
            return c->accessibleValueText();
        return QAccessibleWidget::text(t);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        const AccessibleControl* c = control();
        // The result is an untyped pointer, so the cast must pick the value interface explicitly:
        // as the second base it lies at another address than the start of this object.
        if (type == QAccessible::ValueInterface && c && c->accessibleRange())
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override
    {
        const auto children = exposedChildren();
        // An empty list is not the same as none: it reports no children, while none keeps Qt's
        // count.
        return children ? int(children->size()) : QAccessibleWidget::childCount();
    }

    QAccessibleInterface* child(int index) const override
    {
        const auto children = exposedChildren();
        if (!children)
            return QAccessibleWidget::child(index);
        // The index counts within the control's own list, so this method and indexOfChild must
        // read the same list to agree.
        if (index < 0 || index >= children->size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children->at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto children = exposedChildren();
        if (!children)
            return QAccessibleWidget::indexOfChild(child);
        // A widget outside the list gives -1, so an unexposed child counts as no child.
        return child ? int(children->indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
    }

    // The value interface.
    QVariant currentValue() const override { return range().value; }
    QVariant maximumValue() const override { return range().maximum; }
    QVariant minimumValue() const override { return range().minimum; }
    QVariant minimumStepSize() const override { return range().step; }
    void setCurrentValue(const QVariant& value) override
    {
        bool ok = false;
        const double number = value.toDouble(&ok);
        // A value that is not a number, or a disabled widget, leaves the control unchanged. The
        // number is passed on without a range check, so bounds are up to the control.
        if (AccessibleControl* c = control(); c && ok && widget()->isEnabled())
            c->setAccessibleValue(number);
    }

    // The action interface (QAccessibleWidget's own: focus and the like come after ours).
    QStringList actionNames() const override
    {
        const AccessibleControl* c = control();
        return (c ? c->accessibleActionNames() : QStringList()) + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override
    {
        AccessibleControl* c = control();
        // The name is checked against what the control offers at this moment; an action withdrawn
        // since the list was read goes to the base class.
        if (c && c->accessibleActionNames().contains(name)) {
            c->doAccessibleAction(name);
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    // QWidget and AccessibleControl are separate bases of the control, so it takes a run-time cast
    // to get from one to the other.
    AccessibleControl* control() const { return dynamic_cast<AccessibleControl*>(widget()); }

    AccessibleControl::Range range() const
    {
        const AccessibleControl* c = control();
        // Without a control or a range, the zeroed Range makes the value queries answer 0.
        return c ? c->accessibleRange().value_or(AccessibleControl::Range{}) : AccessibleControl::Range{};
    }

    std::optional<QList<QWidget*>> exposedChildren() const
    {
        const AccessibleControl* c = control();
        return c ? c->accessibleChildren() : std::nullopt;
    }
};

/// Qt asks once per class of the object's hierarchy, the most derived first, and keeps the first
/// interface any factory gives: answering the first question serves the whole object.
QAccessibleInterface* controlFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    // Null for ordinary widgets, which leaves them to Qt's other factories.
    auto* c = dynamic_cast<AccessibleControl*>(object);
    if (!widget || !c)
        return nullptr;
    return new ControlAccessible(widget, c->accessibleRole());
}

} // namespace

AccessibleControl::AccessibleControl()
{
    static const bool installed = [] {
        QAccessible::installFactory(controlFactory);
        return true;
    }();
    (void)installed;
}

void announceValueChange(QWidget* widget, double value)
{
    if (!widget || !QAccessible::isActive())
        return;
    // The event can live on the stack, as updateAccessibility does not take ownership of it.
    QAccessibleValueChangeEvent event(widget, value);
    QAccessible::updateAccessibility(&event);
}

void announceSelectionChange(QWidget* widget)
{
    if (!widget || !QAccessible::isActive())
        return;
    QAccessible::State changed;
    // The flag says which part of the state changed, not its new value; a listener learns that by
    // querying the state.
    changed.selected = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace controls

#include "controls/DefaultButton.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>

namespace controls {

namespace {

/// Carries a sheet's default button as a child of the sheet, so that the name goes with it.
class DefaultButtonName final : public QObject {
public:
    DefaultButtonName(QWidget& sheet, QAbstractButton* button) : QObject(&sheet), button(button) {}
    QPointer<QAbstractButton> button;
};

DefaultButtonName* nameOf(const QWidget& sheet)
{
    // Not `findChild`: without a meta-object of its own the name would match any child.
    for (QObject* child : sheet.children()) {
        if (auto* name = dynamic_cast<DefaultButtonName*>(child))
            return name;
    }
    return nullptr;
}

} // namespace

void setDefaultButton(QWidget& sheet, QAbstractButton* button)
{
    if (DefaultButtonName* name = nameOf(sheet)) {
        name->button = button;
        return;
    }
    new DefaultButtonName(sheet, button);
}

QAbstractButton* defaultButtonAround(const QWidget& widget)
{
    for (const QWidget* around = &widget; around; around = around->parentWidget()) {
        if (const DefaultButtonName* name = nameOf(*around); name && name->button)
            return name->button;
        // A message box's own default, not the button that holds the keys: Qt makes a focused
        // button the dialog's default for as long as it has them.
        if (const auto* box = qobject_cast<const QMessageBox*>(around))
            return box->defaultButton();
        if (around->isWindow())
            return nullptr;
    }
    return nullptr;
}

} // namespace controls

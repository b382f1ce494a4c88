#include "controls/ClickFocus.h"

#include "controls/KeyHome.h"
#include "controls/ModalFocus.h"

#include <QApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <utility>

namespace controls {

namespace {

/// Whether `widget` takes the keys `how` (by Tab, by a click), as Qt asks it: the widget and the
/// one it hands its focus to both must.
bool takesFocusBy(const QWidget& widget, Qt::FocusPolicy how)
{
    const QWidget* proxy = &widget;
    while (proxy->focusProxy())
        proxy = proxy->focusProxy();
    return (widget.focusPolicy() & how) == how && (proxy->focusPolicy() & how) == how;
}

/// Whether `widget` is a control that a press can give the keys to: a disabled one takes none,
/// and a scroll area's own frame is no control (Tab never stops there; it shows no focus).
bool isControl(const QWidget& widget)
{
    return widget.isEnabled() && !qobject_cast<const QScrollArea*>(&widget);
}

/// Menus, the lists of combo boxes and the menu bar keep the keys as Qt places them: they hand
/// them back themselves when they close. A widget whose presses do nothing moves none.
bool isLeftAlone(const QWidget& pressed)
{
    if (pressed.window()->windowType() == Qt::Popup)
        return true;
    for (const QWidget* part = &pressed; part && !part->isWindow(); part = part->parentWidget()) {
        if (qobject_cast<const QMenuBar*>(part) || part->property(kPressKeepsKeysProperty).toBool())
            return true;
    }
    return false;
}

/// What a press on a widget does to the keys of its window.
struct KeysMove {
    bool moves = false;
    QWidget* to = nullptr; ///< null: to the window itself, off every control
};

/// The home for the keys around `part` (itself included), up to `boundary`: the nearest one a
/// part names, else the overlay's, else the window's; null when there is none.
QWidget* homeAround(QWidget& part, const QWidget& boundary, ModalFocus* overlay)
{
    for (QWidget* around = &part; around; around = around == &boundary || around->isWindow() ? nullptr
                                                                                             : around->parentWidget()) {
        if (QWidget* home = hasKeyHome(*around) ? keyHome(*around) : nullptr)
            return home;
    }
    if (overlay)
        return &overlay->overlay();
    return nullptr;
}

/// The rule of `installClickFocus`, walking out from the pressed widget to `boundary` (the
/// overlay holding the window's keys, else the window).
KeysMove keysAfterPressOn(QWidget& pressed)
{
    if (isLeftAlone(pressed))
        return {};
    QWidget& window = *pressed.window();
    ModalFocus* overlay = ModalFocus::holderOf(window);
    if (overlay && !overlay->isInside(&pressed))
        return {}; // the overlay keeps the keys; a press beneath it is no place for them
    const QWidget& boundary = overlay ? overlay->overlay() : window;
    for (QWidget* part = &pressed; part; part = part == &boundary || part->isWindow() ? nullptr : part->parentWidget()) {
        if (isControl(*part)) {
            if (takesFocusBy(*part, Qt::ClickFocus))
                return {}; // Qt has given it the keys already
            if (takesFocusBy(*part, Qt::TabFocus))
                return {true, part};
        }
        // A part that names a home of its own keeps a press on nothing inside it from the
        // control around it (a block of controls laid out inside a list's rows).
        if (part != &boundary && hasKeyHome(*part))
            return {true, homeAround(*part, boundary, overlay)};
    }
    return {true, homeAround(pressed, boundary, overlay)};
}

/// Where the keys go when `hiding`, which holds them or a part of which does, hides: the home
/// around it. Null leaves them to Qt, which moves them along the window's chain.
QWidget* keysAfterHiding(QWidget& hiding)
{
    QWidget* around = hiding.parentWidget();
    if (!around || hiding.isWindow())
        return nullptr;
    ModalFocus* overlay = ModalFocus::holderOf(*hiding.window());
    if (overlay && !overlay->isInside(around))
        return nullptr; // the overlay above brings its keys back itself
    QWidget* home = homeAround(*around, overlay ? overlay->overlay() : *hiding.window(), overlay);
    return home && !hiding.isAncestorOf(home) && home != &hiding ? home : nullptr;
}

/// Sees every press before the widget under the pointer does, and after Qt has given the keys
/// to a widget that takes them by a click.
class ClickFocus final : public QObject {
public:
    explicit ClickFocus(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && watched->isWidgetType())
            keepKeysFromWandering(static_cast<QWidget&>(*watched));
        if (event->type() == QEvent::FocusOut && watched->isWidgetType() && !static_cast<QWidget*>(watched)->isEnabled())
            m_disabledHolder = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::EnabledChange && watched == m_disabledHolder)
            bringKeysHomeFromDisabled();
        if (event->type() != QEvent::MouseButtonPress || !event->spontaneous() || !watched->isWidgetType())
            return false;
        auto& pressed = static_cast<QWidget&>(*watched);
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        if (isPassedOn(pressed, mouse))
            return false;
        m_pressed = &pressed;
        m_timestamp = mouse.timestamp();
        m_at = mouse.globalPosition();
        moveKeys(pressed);
        return false;
    }

private:
    /// A press the widget under the pointer left, on its way up to the widgets around it: the
    /// keys moved for it already.
    bool isPassedOn(const QWidget& widget, const QMouseEvent& mouse) const
    {
        return m_pressed && widget.isAncestorOf(m_pressed) && mouse.timestamp() == m_timestamp
               && mouse.globalPosition() == m_at;
    }

    static void moveKeys(QWidget& pressed)
    {
        const KeysMove move = keysAfterPressOn(pressed);
        if (!move.moves)
            return;
        QWidget& window = *pressed.window();
        // Only this window's keys: in a window that is not active, the widget gets them when
        // the window comes to the front.
        if (move.to) {
            if (window.focusWidget() != move.to)
                move.to->setFocus(Qt::MouseFocusReason);
            return;
        }
        if (QWidget* focus = window.focusWidget())
            focus->clearFocus();
    }

    /// The holder of the keys is hiding (a tile the click made into a mask, a row that went): Qt
    /// would pass them along the window's chain, to a control nobody chose, once it has hidden.
    static void keepKeysFromWandering(QWidget& hiding)
    {
        QWidget* focus = hiding.window()->focusWidget();
        if (!focus || (focus != &hiding && !hiding.isAncestorOf(focus)))
            return;
        if (QWidget* home = keysAfterHiding(hiding))
            home->setFocus(Qt::OtherFocusReason);
    }

    /// The control holding the keys was disabled (a button whose work is done, such as one that
    /// removed the last mask): Qt has passed them along the window's chain already, to a
    /// control nobody chose; they go to the home around it, as when it hides.
    void bringKeysHomeFromDisabled()
    {
        QWidget* disabled = std::exchange(m_disabledHolder, nullptr);
        if (!disabled || disabled->isEnabled())
            return;
        if (QWidget* home = keysAfterHiding(*disabled); home && disabled->window()->focusWidget() != home)
            home->setFocus(Qt::OtherFocusReason);
    }

    QPointer<QWidget> m_disabledHolder;
    QPointer<QWidget> m_pressed;
    quint64 m_timestamp = 0;
    QPointF m_at;
};

} // namespace

void installClickFocus()
{
    static QPointer<ClickFocus> installed;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || installed)
        return;
    installed = new ClickFocus(QCoreApplication::instance());
    qApp->installEventFilter(installed);
}

} // namespace controls

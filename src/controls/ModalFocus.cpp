#include "controls/ModalFocus.h"

#include "controls/KeyHome.h"
#include "controls/OverlayOrder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace controls {

namespace {

bool isPlain(const QKeyEvent& key)
{
    return (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
}

bool isTab(const QKeyEvent& key)
{
    return isPlain(key) && (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab);
}

bool isKeyEvent(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
}

/// The one application filter of every open overlay: it sees each key and focus change before
/// the widgets do. Installed while an overlay is open (and then anew for each first one, so that
/// it comes before filters installed since), removed when the last one closes.
class ModalKeys final : public QObject {
public:
    static ModalKeys& shared()
    {
        static QPointer<ModalKeys> keys;
        if (!keys)
            keys = new ModalKeys(qApp);
        return *keys;
    }

    void open(ModalFocus* overlay)
    {
        if (m_open.empty())
            qApp->installEventFilter(this);
        m_open.push_back(overlay);
    }

    void close(ModalFocus* overlay)
    {
        std::erase(m_open, overlay);
        if (m_open.empty())
            qApp->removeEventFilter(this);
    }

    /// The overlay that holds the keys of `window`: the last opened there.
    ModalFocus* top(const QWidget* window) const
    {
        const auto found = std::find_if(m_open.rbegin(), m_open.rend(),
                                        [window](ModalFocus* open) {
                                            return !open->isGone() && open->overlay().window() == window;
                                        });
        return found == m_open.rend() ? nullptr : *found;
    }

    bool holds(const QWidget* window) const { return window ? top(window) != nullptr : !m_open.empty(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (isKeyEvent(event->type()))
            return filterKey(*widget, *static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::FocusIn)
            noteFocusIn(*widget);
        return false;
    }

private:
    explicit ModalKeys(QObject* parent) : QObject(parent) {}

    bool filterKey(QWidget& widget, QKeyEvent& key)
    {
        ModalFocus* top = this->top(widget.window());
        if (!top)
            return false;
        if (top->isInside(&widget))
            return keyInside(*top, key);
        QWidget* focus = widget.window()->focusWidget();
        if (focus && top->isInside(focus) && widget.isAncestorOf(&top->overlay()))
            return keyLeftByOverlay(*top, key);
        // The focus is beneath the overlay, or nowhere: the key is the overlay's all the same.
        top->focusInside();
        QWidget* inside = widget.window()->focusWidget();
        if (key.type() == QEvent::ShortcutOverride || !inside || !top->isInside(inside))
            keyInside(*top, key);
        else
            QCoreApplication::sendEvent(inside, &key);
        return true;
    }

    /// A key on its way to a part of the overlay.
    static bool keyInside(ModalFocus& top, QKeyEvent& key)
    {
        if (key.type() == QEvent::ShortcutOverride) {
            // Claimed, so that no window shortcut takes it; the press still reaches the part.
            if (!isPlain(key))
                return false;
            key.accept();
            return true;
        }
        if (key.type() == QEvent::KeyPress && isTab(key)) {
            top.walk(key.key() == Qt::Key_Tab && !(key.modifiers() & Qt::ShiftModifier));
            return true;
        }
        return false;
    }

    /// A key every part of the overlay passed on, on its way up to the window around it.
    static bool keyLeftByOverlay(ModalFocus& top, QKeyEvent& key)
    {
        // The window's menus may still match it; keys with Ctrl, Alt or Meta are the window's.
        if (key.type() == QEvent::ShortcutOverride || !isPlain(key))
            return false;
        if (key.type() == QEvent::KeyPress && key.key() == Qt::Key_Escape) {
            key.accept();
            top.escape();
        }
        return true;
    }

    void noteFocusIn(QWidget& widget)
    {
        ModalFocus* top = this->top(widget.window());
        if (!top)
            return;
        if (top->isInside(&widget)) {
            top->noteFocus(&widget);
            return;
        }
        // Where the window names a home for its keys, only that becomes the place they return
        // to (the program moving them to the editor's canvas); a focus that fell beneath on its
        // own (a focused part hid, and Qt moved it along the window's chain) is no one's choice.
        if (!hasKeyHome(*widget.window()) || &widget == keyHome(*widget.window()))
            ownerOf(widget, *top).returnTo(&widget);
        // Not from inside this focus change: the focus goes back in once it has settled.
        QMetaObject::invokeMethod(this, [this, window = QPointer<QWidget>(widget.window())] {
            if (!window)
                return;
            ModalFocus* top = this->top(window);
            if (top && !top->isInside(window->focusWidget()))
                top->focusInside();
        }, Qt::QueuedConnection);
    }

    /// The overlay that returns the focus to `widget`, which lies outside `top`: the one just
    /// above the highest overlay of its window that holds the widget, else the lowest one.
    ModalFocus& ownerOf(const QWidget& widget, ModalFocus& top) const
    {
        ModalFocus* owner = &top;
        for (auto open = m_open.rbegin(); open != m_open.rend(); ++open) {
            if ((*open)->isGone() || (*open)->overlay().window() != widget.window())
                continue;
            if ((*open)->isInside(&widget))
                break;
            owner = *open;
        }
        return *owner;
    }

    std::vector<ModalFocus*> m_open; ///< in the order they opened
};

} // namespace

ModalFocus::ModalFocus(QWidget& overlay, std::function<void()> onEscape)
    : m_overlay(overlay), m_onEscape(std::move(onEscape)), m_return(overlay)
{
}

ModalFocus::~ModalFocus()
{
    if (m_active)
        ModalKeys::shared().close(this);
}

void ModalFocus::begin()
{
    if (!m_active) {
        m_return.remember();
        m_lastInside = nullptr;
        m_active = true;
        ModalKeys::shared().open(this);
        bringToFront(m_overlay);
    }
    if (!isInside(m_overlay.window()->focusWidget()))
        focusInside();
}

void ModalFocus::end(Qt::FocusReason reason)
{
    if (!m_active)
        return;
    m_active = false;
    ModalKeys::shared().close(this);
    // An overlay still open beneath holds the keys now, whatever this one noted before it.
    if (ModalFocus* below = ModalKeys::shared().top(m_overlay.window())) {
        below->takeKeysBack(m_return.forget(), reason);
        return;
    }
    m_return.giveBack(reason);
}

void ModalFocus::takeKeysBack(QWidget* preferred, Qt::FocusReason reason)
{
    QWidget* focused = m_overlay.window()->focusWidget();
    if (isInside(focused) && takesKeys(focused))
        return;
    if (isInside(preferred) && takesKeys(preferred)) {
        preferred->setFocus(reason);
        return;
    }
    focusInside();
}

void ModalFocus::giveKeysBack(QWidget& window, QWidget* preferred, Qt::FocusReason reason)
{
    if (ModalFocus* top = ModalKeys::shared().top(&window)) {
        top->takeKeysBack(preferred, reason);
        return;
    }
    giveKeysTo(window, preferred, reason);
}

void ModalFocus::focusInside()
{
    QWidget* target = isInside(m_lastInside) && takesKeys(m_lastInside) ? m_lastInside.data() : &m_overlay;
    target->setFocus(Qt::OtherFocusReason);
}

bool ModalFocus::isTabStop(const QWidget* widget) const
{
    return widget != &m_overlay && isInside(widget) && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
           && widget->isVisible() && widget->isEnabled() && !widget->focusProxy() && !widget->size().isEmpty()
           && !qobject_cast<const QScrollArea*>(widget);
}

namespace {

/// Scrolls every scroll area of the overlay around `widget` so that it shows, as Tab does in a
/// scroll area outside an overlay.
void scrollIntoView(QWidget& widget, const ModalFocus& overlay)
{
    for (QWidget* around = widget.parentWidget(); around && overlay.isInside(around); around = around->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(around))
            area->ensureWidgetVisible(&widget);
    }
}

} // namespace

void ModalFocus::walk(bool forward)
{
    QWidget* start = m_overlay.window()->focusWidget();
    if (!isInside(start))
        start = &m_overlay;
    // The window's tab order, kept to the overlay's parts: round past the last to the first.
    QWidget* widget = start;
    do {
        widget = forward ? widget->nextInFocusChain() : widget->previousInFocusChain();
        if (isTabStop(widget)) {
            scrollIntoView(*widget, *this);
            widget->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    } while (widget && widget != start);
}

void ModalFocus::step(bool forward)
{
    // The parts in the order Tab reaches them from the overlay itself, where it goes round.
    std::vector<QWidget*> stops;
    for (QWidget* widget = m_overlay.nextInFocusChain(); widget && widget != &m_overlay;
         widget = widget->nextInFocusChain()) {
        if (isTabStop(widget))
            stops.push_back(widget);
    }
    if (stops.empty())
        return;
    const auto at = std::ranges::find(stops, m_overlay.window()->focusWidget());
    QWidget* target = nullptr;
    if (at == stops.end())
        target = forward ? stops.front() : stops.back();
    else if (forward && std::next(at) != stops.end())
        target = *std::next(at);
    else if (!forward && at != stops.begin())
        target = *std::prev(at);
    if (!target)
        return;
    scrollIntoView(*target, *this);
    target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void ModalFocus::escape()
{
    if (m_onEscape)
        m_onEscape();
}

bool ModalFocus::holdsKeys(const QWidget* window) { return ModalKeys::shared().holds(window); }

ModalFocus* ModalFocus::holderOf(const QWidget& window) { return ModalKeys::shared().top(&window); }

} // namespace controls

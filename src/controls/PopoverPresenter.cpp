/*
 * Drives popover panels in two ways: a presenter ties one panel to a flag and an anchor, and the
 * toolbar popovers toggle a panel that is kept between openings. Both build the content, give it
 * the neutral style, hand it to the panel and then show it. Both also ask the panel first whether
 * the mouse release belongs to the press that just dismissed it, since the panel is already closed
 * by then and the same click would open it again.
 */
#include "controls/PopoverPresenter.h"

#include "controls/AppearanceColors.h"
#include "controls/KeyActivation.h"
#include "controls/Palette.h"

#include "platform/MainQueue.h"

#include <QAction>
#include <QLayout>
#include <QApplication>
#include <QMainWindow>
#include <QToolBar>

namespace controls {

void applyNeutralControlStyle(QWidget& content)
{
    bindPaletteColor(content, QPalette::Highlight, neutralTint());
    bindPaletteColor(content, QPalette::Link, neutralTint());
}

PopoverPresenter::PopoverPresenter(QWidget& anchor, PopoverEdge edge, std::function<QWidget*()> content)
    : QObject(&anchor), m_anchor(&anchor), m_edge(edge), m_content(std::move(content)),
      m_popover(new FlatPopover(anchor.window()))
{
    // The callback holds a guarded pointer because the panel is created on the window, not on the
    // presenter, and can still exist when the presenter is gone.
    m_popover->onClose = [self = QPointer<PopoverPresenter>(this)] {
        if (self)
            self->m_presented = false;
    };
}

PopoverPresenter::~PopoverPresenter()
{
    if (m_popover) {
        // Cleared before closing, so that the close cannot call back into a presenter that is
        // being destroyed.
        m_popover->onClose = nullptr;
        m_popover->close(false);
        m_popover->deleteLater();
    }
}

void PopoverPresenter::setPresented(bool presented, const QMouseEvent* release)
{
    if (presented == m_presented)
        return;
    m_presented = presented;
    if (!presented) {
        m_popover->close(true);
        return;
    }
    // The flag stays on until the next turn and is then turned off through the normal path, so the
    // caller's change is complete before it is undone.
    if (release && m_popover->consumeDismissingClick(*release)) {
        platform::mainQueue().async([self = QPointer<PopoverPresenter>(this)] {
            if (self)
                self->setPresented(false);
        });
        return;
    }
    QWidget* content = m_content();
    if (content)
        applyNeutralControlStyle(*content);
    m_popover->setContent(content);
    // Shown a turn later, the panel still takes the keys as the key that asked for it would.
    const auto keys = isClickingByKey() ? FlatPopover::KeysGo::toFirstStop : FlatPopover::KeysGo::toContent;
    // The key state is read above, during the click, and carried along by value. The flag is
    // tested again when the turn comes, because a setPresented(false) in between must leave the
    // panel closed.
    platform::mainQueue().async([self = QPointer<PopoverPresenter>(this), keys] {
        if (self && self->m_presented && self->m_anchor)
            self->m_popover->showAt(self->m_anchor, self->m_edge, keys);
    });
}

ToolbarPopover& ToolbarPopover::info()
{
    static ToolbarPopover popover;
    return popover;
}

ToolbarPopover& ToolbarPopover::filter()
{
    static ToolbarPopover popover;
    return popover;
}

ToolbarPopover& ToolbarPopover::shared()
{
    static ToolbarPopover popover;
    return popover;
}

void ToolbarPopover::toggle(const QStringList& labels, const std::function<QWidget*()>& content,
                            const QMouseEvent* release)
{
    toggleAt(toolbarAnchorView(labels), content, release);
}

void ToolbarPopover::toggleAt(QWidget* anchor, const std::function<QWidget*()>& content, const QMouseEvent* release)
{
    if (m_popover && m_popover->isShown()) {
        m_popover->close(true);
        return;
    }
    // Tested before the anchor and the content, so a dismissing click builds nothing.
    if (m_popover && release && m_popover->consumeDismissingClick(*release))
        return;
    if (!anchor)
        return;
    // A panel belongs to one window, so an anchor in another window needs a new panel there.
    if (!m_popover || m_popover->parentWidget() != anchor->window())
        m_popover = new FlatPopover(anchor->window());
    QWidget* built = content();
    if (built)
        applyNeutralControlStyle(*built);
    m_popover->setContent(built);
    m_popover->showAt(anchor, PopoverEdge::below);
}

void ToolbarPopover::prepare(QWidget* window, const std::function<QWidget*()>& content)
{
    if (!window || (m_popover && m_popover->content()))
        return;
    QWidget* built = content();
    if (!built)
        return;
    applyNeutralControlStyle(*built);
    if (!m_popover || m_popover->parentWidget() != window)
        m_popover = new FlatPopover(window);
    m_popover->setContent(built);
    // The layout is activated first so that the size hints below are current. Each dimension then
    // takes the larger hint: a size hint of 200 x 100 with a minimum hint of 240 x 80 gives 240 x
    // 100.
    if (built->layout())
        built->layout()->activate();
    built->resize(built->sizeHint().expandedTo(built->minimumSizeHint()));
}

namespace {

QWidget* windowWithToolbar()
{
    QWidget* active = QApplication::activeWindow();
    if (active && active->findChild<QToolBar*>())
        return active;
    // Reached when the active window has no toolbar, as with a dialog, or when no window of the
    // application is active.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->findChild<QToolBar*>())
            return window;
    }
    return nullptr;
}

} // namespace

QWidget* toolbarAnchorView(const QStringList& labels)
{
    QWidget* window = windowWithToolbar();
    if (!window)
        return nullptr;
    const auto toolbars = window->findChildren<QToolBar*>();
    for (QToolBar* toolbar : toolbars) {
        for (QAction* action : toolbar->actions()) {
            QWidget* view = toolbar->widgetForAction(action);
            if (view && (labels.contains(action->text()) || labels.contains(action->iconText())))
                return view;
        }
    }
    if (!labels.contains(QStringLiteral("Info")))
        return nullptr;
    for (QToolBar* toolbar : toolbars) {
        for (QAction* action : toolbar->actions()) {
            if (action->objectName().contains(QStringLiteral("editor-header")))
                return toolbar->widgetForAction(action);
        }
    }
    return nullptr;
}

} // namespace controls

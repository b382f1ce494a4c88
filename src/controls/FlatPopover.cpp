#include "controls/FlatPopover.h"

#include "controls/CardBackground.h"
#include "controls/KeyActivation.h"
#include "controls/KeyHome.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "library/LibraryKeys.h"

#include "platform/Clock.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QGraphicsOpacityEffect>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>

#include <cmath>
#include <utility>

namespace controls {
namespace {

// Room around the panel for its shadow; the placement works on the panel itself.
constexpr double kShadowMarginPoints = 12;
constexpr double kCornerRadiusPoints = 10;
constexpr double kFadeInSeconds = 0.16;
constexpr double kFadeOutSeconds = 0.1;
constexpr double kSlidePoints = 4;
// As `popoverFrame` keeps the panel inside the area.
constexpr double kAreaMarginPoints = 8;

QRectF widgetRectInWindow(const QWidget* widget)
{
    const QWidget* window = widget->window();
    return QRectF(widget->mapTo(window, QPoint(0, 0)), QSizeF(widget->size()));
}

} // namespace

QRectF popoverArea(const QWidget& window)
{
    QRectF area(window.rect());
    const auto* main = qobject_cast<const QMainWindow*>(&window);
    if (!main)
        return area;
    double top = area.top();
    if (const QWidget* menu = main->menuWidget(); menu && menu->isVisible())
        top = std::max(top, double(menu->geometry().bottom() + 1));
    for (const QToolBar* bar : main->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
        if (bar->isVisible() && main->toolBarArea(const_cast<QToolBar*>(bar)) == Qt::TopToolBarArea)
            top = std::max(top, double(bar->geometry().bottom() + 1));
    }
    area.setTop(std::min(top, area.bottom()));
    return area;
}

FlatPopover::FlatPopover(QWidget* parent)
    : QWidget(parent)
    , m_opacity(0, [this] {
        applyOpacity(m_opacity.value());
        if (!m_opacity.isMoving() && m_fadingGeneration >= 0)
            finishClose(m_fadingGeneration);
    })
    , m_offset(0, [this] { updateFrame(); })
{
    applyOpacity(0);
    setAttribute(Qt::WA_TranslucentBackground);
    // A click on a part of the content that takes no keys gives them back to the content.
    setKeyHome(*this, [this] { return m_content.data(); });
    hide();
}

void FlatPopover::applyOpacity(double opacity)
{
    // Shown in full, the panel paints directly: the effect's offscreen copy would round its faint
    // shadow differently from one drawing to the next, and while a widget has an effect, even a
    // disabled one, Qt draws the whole of it again for any change in it (a focus ring moving
    // between two of its rows).
    if (opacity >= 1) {
        setGraphicsEffect(nullptr); // deletes it
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect;
        setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

FlatPopover::~FlatPopover()
{
    qApp->removeEventFilter(this);
}

void FlatPopover::setContent(QWidget* content)
{
    if (m_content == content)
        return;
    delete m_content;
    m_content = content;
    if (!content)
        return;
    content->setParent(this);
    content->show();
    if (m_shown)
        updateFrame();
}

std::optional<QRectF> FlatPopover::frameForContent() const
{
    if (!m_content || !m_anchor || !m_anchor->window())
        return std::nullopt;
    // A layout's size hint ignores its widget's own bounds: a panel of fixed width would
    // otherwise overflow a card made to its natural width.
    QSize size = m_content->sizeHint()
                     .expandedTo(m_content->minimumSizeHint())
                     .expandedTo(m_content->minimumSize())
                     .boundedTo(m_content->maximumSize());
    if (size.width() <= 0 || size.height() <= 0)
        return std::nullopt;
    // Content taller than the window takes the window's height less the margins (and scrolls,
    // if it can); the panel never covers the menu bar or the toolbar, as it would have to if it
    // kept its full height.
    const QRectF area = popoverArea(*m_anchor->window());
    const int tallest = int(std::floor(area.height() - 2 * points(kAreaMarginPoints)));
    size.setHeight(std::max(std::min(size.height(), tallest), m_content->minimumSizeHint().height()));
    return popoverFrame(widgetRectInWindow(m_anchor), QSizeF(size), m_edge, area);
}

void FlatPopover::showAt(QWidget* anchor, PopoverEdge edge)
{
    showAt(anchor, edge, isClickingByKey() ? KeysGo::toFirstStop : KeysGo::toContent);
}

void FlatPopover::showAt(QWidget* anchor, PopoverEdge edge, KeysGo keys)
{
    if (!m_content || !anchor || !anchor->isVisible())
        return;
    m_anchor = anchor;
    m_edge = edge;
    ++m_generation;
    m_fadingGeneration = -1;
    if (parentWidget() != anchor->window())
        setParent(anchor->window());
    if (m_shown) {
        updateFrame();
        return;
    }
    if (!frameForContent())
        return;
    // A panel above or below its anchor comes in moving away from it.
    const double slide = reduceMotion()                 ? 0
                         : edge == PopoverEdge::below ? -points(kSlidePoints)
                         : edge == PopoverEdge::above ? points(kSlidePoints)
                                                      : 0;
    m_offset.set(slide);
    m_opacity.set(m_opacity.value()); // a show during the fade-out continues from where it is
    updateFrame();
    m_keysFromAnchor = anchor->window()->focusWidget() == anchor;
    show();
    m_modal.begin();
    m_content->setFocus(Qt::PopupFocusReason);
    if (keys == KeysGo::toFirstStop)
        m_modal.walk(true);
    m_opacity.animateTo(1, Motion::curve(easeOutTiming, kFadeInSeconds));
    m_offset.animateTo(0, Motion::curve(easeOutTiming, kFadeInSeconds));
    m_shown = true;
    qApp->installEventFilter(this);
}

void FlatPopover::close(bool animated)
{
    if (!m_shown)
        return;
    m_shown = false;
    qApp->removeEventFilter(this);
    if (m_anchor && m_anchor->window())
        m_anchor->window()->activateWindow();
    giveFocusBack();
    const int generation = m_generation;
    if (animated) {
        m_fadingGeneration = generation;
        m_opacity.animateTo(0, Motion::curve(linearCurve, kFadeOutSeconds));
    } else {
        m_opacity.set(0);
        finishClose(generation);
    }
    if (onClose)
        onClose();
}

void FlatPopover::finishClose(int generation)
{
    m_fadingGeneration = -1;
    if (generation != m_generation || m_shown)
        return;
    hide();
}

void FlatPopover::updateFrame()
{
    const auto panel = frameForContent();
    if (!panel)
        return;
    placeAt(panel->translated(0, m_offset.value()));
}

void FlatPopover::placeAt(const QRectF& panel)
{
    const double margin = points(kShadowMarginPoints);
    setGeometry(panel.adjusted(-margin, -margin, margin, margin).toAlignedRect());
    if (m_content)
        m_content->setGeometry(QRectF(margin, margin, panel.width(), panel.height()).toRect());
}

void FlatPopover::giveFocusBack()
{
    // The window gets its keys back. Left with the fading content, the focus would move on to
    // whatever follows it in the window once the panel hides, and keys such as Escape and
    // Return would go astray. The button that held the keys when it opened the panel gets them
    // back, whether a key or a click closes it, even where the program named another place for
    // them meanwhile (the grid, which a filter chosen in the panel brought back).
    if (std::exchange(m_keysFromAnchor, false) && takesKeys(m_anchor))
        m_modal.returnTo(m_anchor);
    m_modal.end(Qt::PopupFocusReason);
}

bool FlatPopover::isInside(QObject* object) const
{
    return m_modal.isInside(qobject_cast<QWidget*>(object));
}

bool FlatPopover::stepsBetweenRows(QObject* watched, const QKeyEvent& key)
{
    if ((key.key() != Qt::Key_Up && key.key() != Qt::Key_Down) || (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // The key as it reaches the focus first, not on its way up from a part that passed it on.
    auto* focus = qobject_cast<QWidget*>(watched);
    if (!focus || focus != QApplication::focusWidget() || !isInside(focus))
        return false;
    const bool isTabStop = (focus->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
    if ((isTabStop && !isClickedByKeys(*focus)) || focus->property(library::kKeepsArrowKeysProperty).toBool())
        return false;
    m_modal.step(key.key() == Qt::Key_Down);
    return true;
}

bool FlatPopover::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest && m_shown)
        updateFrame();
    return QWidget::event(event);
}

bool FlatPopover::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_shown)
        return false;
    switch (event->type()) {
    case QEvent::Resize:
        // The window's height caps the panel's.
        if (m_anchor && watched == m_anchor->window())
            updateFrame();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || isInside(widget))
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        QWidget* window = widget->window();
        m_closedByPress = DismissingPress{window, window->mapFromGlobal(mouse->globalPosition()),
                                          platform::processClock().now()};
        close(true);
        return false; // the press still reaches its target
    }
    case QEvent::KeyPress: return stepsBetweenRows(watched, *static_cast<QKeyEvent*>(event));
    case QEvent::ApplicationStateChange:
        if (QGuiApplication::applicationState() != Qt::ApplicationActive)
            close(false);
        return false;
    default: return false;
    }
}

bool FlatPopover::consumeDismissingClick(const QMouseEvent& release)
{
    const auto press = std::exchange(m_closedByPress, std::nullopt);
    if (!press || release.type() != QEvent::MouseButtonRelease || release.button() != Qt::LeftButton)
        return false;
    if (!press->window)
        return false;
    const QPointF at = press->window->mapFromGlobal(release.globalPosition());
    const QPointF delta = at - press->windowPosition;
    return !platform::hasElapsed(press->time, 1.5, platform::processClock().now())
           && std::hypot(delta.x(), delta.y()) < points(8);
}

// The panel looks the same with the keys or without: QWidget's default would draw it again, and
// through its translucent shadow what lies beneath, whenever they reach or leave it.
void FlatPopover::focusInEvent(QFocusEvent* event) { event->accept(); }

void FlatPopover::focusOutEvent(QFocusEvent* event) { event->accept(); }

void FlatPopover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double margin = points(kShadowMarginPoints);
    const QRectF panel = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    paintSoftShadow(painter, panel.translated(0, points(2)), points(kCornerRadiusPoints), points(10), 0.18);
    // The panel's hairline is one device pixel at any scale.
    paintCardBackground(painter, CardShape::roundedRect(panel, points(kCornerRadiusPoints)), this,
                        1.0 / devicePixelRatioF());
}

} // namespace controls

namespace controls {

void FlatPopover::mousePressEvent(QMouseEvent* event)
{
    // Presses on the panel's own background stop here, so they never propagate to the window
    // behind, which would read as a press outside.
    event->accept();
}

} // namespace controls

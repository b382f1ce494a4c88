#include "controls/FocusRing.h"

#include "controls/ClickFocus.h"
#include "controls/PlainKeys.h"
#include "controls/Points.h"
#include "library/LibraryKeys.h"

#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <QtMath>

#include <algorithm>

namespace controls {

FocusShaped::~FocusShaped() = default;

QColor focusRingColor(const QPalette& palette)
{
    // The same outline the Fusion style draws around a focused text field.
    QColor ring = palette.color(QPalette::Highlight).darker(125);
    if (ring.value() > 160)
        ring.setHsl(ring.hue(), ring.saturation(), 160);
    return ring;
}

void paintFocusRing(QPainter& painter, const QPainterPath& outline, const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(focusRingColor(palette), points(2)));
    painter.drawPath(outline);
    painter.restore();
}

QPainterPath roundedOutline(const QRectF& rect, double radius)
{
    QPainterPath outline;
    outline.addRoundedRect(rect, radius, radius);
    return outline;
}

namespace {

/// Where the ring of `focus` is painted: a scroll area's viewport covers the area, so the ring
/// goes there; any other widget rings itself.
QWidget* canvasOf(QWidget& focus)
{
    if (auto* area = qobject_cast<QAbstractScrollArea*>(&focus))
        return area->viewport();
    return &focus;
}

/// The ring along the edge of a canvas: a rounded rectangle half the pen inside its bounds, so
/// that the whole ring shows on the widget.
struct EdgeRing {
    QRectF rect;
    double radius;
};

EdgeRing edgeRingOf(const QWidget& canvas)
{
    const double inset = points(1);
    const QRectF ring = QRectF(canvas.rect()).adjusted(inset, inset, -inset, -inset);
    return {ring, std::min(ring.height() / 2, points(6))};
}

QPainterPath outlineOf(const QWidget& focus, const QWidget& canvas)
{
    if (const auto* shaped = dynamic_cast<const FocusShaped*>(&focus); shaped && &canvas == &focus)
        return shaped->focusRingOutline();
    const EdgeRing ring = edgeRingOf(canvas);
    return roundedOutline(ring.rect, ring.radius);
}

/// The whole pixels inside `rect`.
QRect pixelsInside(const QRectF& rect)
{
    return QRect(QPoint(qCeil(rect.left()), qCeil(rect.top())), QPoint(qFloor(rect.right()) - 1, qFloor(rect.bottom()) - 1));
}

/// What must be drawn again when the ring over `canvas` comes or goes. A ring along the edge
/// leaves the canvas's middle as it was: on a large canvas (an overlay over the whole window, a
/// scroll area's viewport, and through a translucent one the window beneath) only the band along
/// the edge is drawn again. A ring of a shape of its own is on a small control, drawn again
/// whole.
QRegion ringArea(const QWidget& focus, const QWidget& canvas)
{
    if (dynamic_cast<const FocusShaped*>(&focus) && &canvas == &focus)
        return canvas.rect();
    // Half the pen beyond the outline, and its antialiasing a pixel further.
    const double reach = points(1) + 2;
    const EdgeRing ring = edgeRingOf(canvas);
    QRegion area = canvas.rect();
    // The straight runs keep `reach` from the edge; the corners' arcs stay within the radius of
    // the corners.
    const double corner = ring.radius + reach;
    area -= pixelsInside(ring.rect.adjusted(corner, reach, -corner, -reach));
    area -= pixelsInside(ring.rect.adjusted(reach, corner, -reach, -corner));
    return area;
}

/// Scrolls every scroll area around `focus` so that it shows: Qt does so only for a Tab that
/// starts inside the area, not for one arriving from outside or for a click or the program.
/// Nothing for a part already in view.
void scrollIntoView(QWidget& focus)
{
    for (QWidget* around = focus.parentWidget(); around; around = around->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(around); area && area->widget()
            && area->widget()->isAncestorOf(&focus))
            area->ensureWidgetVisible(&focus, 0, qRound(points(8)));
    }
}

/// Follows the application's focus widget and paints the ring over it after it has painted
/// itself, through an event filter on that one widget (no widget pays for it while it has not
/// the keys).
class FocusRings final : public QObject {
public:
    explicit FocusRings(QApplication& application) : QObject(&application)
    {
        connect(&application, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
        follow(QApplication::focusWidget());
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || watched != m_canvas || m_painting)
            return false;
        // The widget paints itself first (through the other filters on it: a scroll area's
        // viewport is painted by its area's filter), then the ring goes over it.
        m_painting = true;
        QCoreApplication::sendEvent(watched, event);
        m_painting = false;
        if (m_focus && m_canvas && showsFocusRing(*m_focus)) {
            QPainter painter(m_canvas);
            paintFocusRing(painter, outlineOf(*m_focus, *m_canvas), m_focus->palette());
        }
        return true;
    }

private:
    void follow(QWidget* focus)
    {
        if (m_canvas) {
            m_canvas->removeEventFilter(this);
            if (m_focus)
                m_canvas->update(ringArea(*m_focus, *m_canvas));
            else
                m_canvas->update();
        }
        m_focus = nullptr;
        m_canvas = nullptr;
        // A widget with a look of its own is left alone.
        if (!focus || hasOwnFocusLook(*focus))
            return;
        m_focus = focus;
        m_canvas = canvasOf(*focus);
        scrollIntoView(*focus);
        // A widget just built (a panel's rows made anew) is placed by its layout only on a later
        // turn: scrolled where it stood before that, it may end up out of view.
        QMetaObject::invokeMethod(this, [this, focus = QPointer<QWidget>(focus)] {
            if (focus && focus == m_focus)
                scrollIntoView(*focus);
        }, Qt::QueuedConnection);
        m_canvas->installEventFilter(this);
        m_canvas->update(ringArea(*m_focus, *m_canvas));
    }

    QPointer<QWidget> m_focus;
    QPointer<QWidget> m_canvas;
    bool m_painting = false;
};

/// The rings show where the keys are, clicks move them by one rule, and plain keys act on what
/// shows them: all from the start.
void installKeyServicesAtStart()
{
    installFocusRings();
    installClickFocus();
    installPlainKeyRule();
}

} // namespace

bool hasOwnFocusLook(const QWidget& widget)
{
    if (widget.property(kOwnFocusLookProperty).toBool())
        return true;
    // The grid: its keys move the photo it shows selected.
    if (widget.property(library::kPhotoGridProperty).toBool())
        return true;
    // A menu and the menu bar highlight the item the keys are on.
    if (qobject_cast<const QMenu*>(&widget) || qobject_cast<const QMenuBar*>(&widget))
        return true;
    // The style frames a focused field in the highlight colour; a frameless one shows nothing.
    if (const auto* field = qobject_cast<const QLineEdit*>(&widget))
        return field->hasFrame();
    if (const auto* spinBox = qobject_cast<const QAbstractSpinBox*>(&widget))
        return spinBox->hasFrame();
    return false;
}

void installFocusRings()
{
    static QPointer<FocusRings> installed;
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application || installed)
        return;
    installed = new FocusRings(*application);
}

FocusRingPlace focusRingPlace(QWidget& focus)
{
    QWidget* canvas = canvasOf(focus);
    return {canvas, outlineOf(focus, *canvas)};
}

bool showsFocusRing(const QWidget& widget) { return widget.hasFocus() && !hasOwnFocusLook(widget); }

// Every program and test with a QApplication gets the rings and the click rule, whether or not it
// sets a style.
Q_COREAPP_STARTUP_FUNCTION(installKeyServicesAtStart)

} // namespace controls

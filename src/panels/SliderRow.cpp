/*
 * Turns drags, clicks, keys and accessibility requests on one adjustment slider into begin, set
 * and end callbacks, and paints the result. Pointer input runs from pressAt through dragChanged,
 * which opens the press on first contact, to dragEnded or cancelPress; keys and accessibility
 * requests go through setAsGesture. Input never writes the value here: the owner hands it back
 * through setDisplay, and followValue then moves the drawn knob. m_pressStart exists while the
 * button is down and m_press while a slider gesture runs, so a press on the value text has the
 * first without the second.
 */
#include "panels/SliderRow.h"

#include "controls/ControlTouch.h"
#include "controls/EaseCurve.h"
#include "controls/KeyActivation.h"
#include "controls/Palette.h"
#include "controls/PopoverPlacement.h"
#include "controls/PopoverPresenter.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "controls/SliderKeys.h"
#include "core/StepGrid.h"
#include "library/LibraryKeys.h"
#include "panels/PanelSpring.h"
#include "panels/SliderScale.h"
#include "panels/SliderTrack.h"
#include "platform/Clock.h"

#include <QAccessibleActionInterface>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QToolTip>

#include <cmath>

namespace panels {
namespace {

using controls::points;

using platform::now;

// The platform's double-click interval in seconds, the unit startPress compares clock times in;
// 400 ms gives 0.4. It is read at each press, so a changed setting takes effect at once.
double doubleClickSeconds()
{
    return QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
}

/// Alt is the fine-control key; Shift does the same where the window manager takes Alt-drags.
bool isFine(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::AltModifier | Qt::ShiftModifier);
}

/// What the typed entry takes, as the tooltips and the accessible description name it.
QString typedEntryText()
{
    // A free function has no tr() of its own, so the context is spelled out; it matches the one
    // tr() uses inside SliderRow.
    return QCoreApplication::translate("panels::SliderRow", "a temperature in Kelvin");
}

// Shared by valueTextRect, which measures the label, and paintUpperLine, which draws it. The two
// must use the same font or the pill would no longer fit its text.
QFont rowFont(const QWidget& widget)
{
    QFont font = widget.font();
    font.setPixelSize(static_cast<int>(controls::points(11)));
    return font;
}

/// The value text's button as assistive technologies see it; the row draws and clicks it itself.
/// It offers its press only while the row has a typed entry: a row without one does nothing
/// when its value is clicked.
class EntryAnchor final : public QWidget, public controls::AccessibleControl {
public:
    EntryAnchor(std::function<void()> open, std::function<bool()> offered, QWidget* parent)
        : QWidget(parent), m_open(std::move(open)), m_offered(std::move(offered))
    {
    }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QStringList accessibleActionNames() const override
    {
        // Asked anew on every query, so the answer follows the row's current display without the
        // anchor being told of changes.
        return m_offered() ? QStringList{QAccessibleActionInterface::pressAction()} : QStringList{};
    }
    // The action's name is not checked, as press is the one action offered. A call that arrives
    // after the entry has gone does nothing, because setShowingEntry refuses to open without one.
    void doAccessibleAction(const QString&) override { m_open(); }

private:
    std::function<void()> m_open;
    std::function<bool()> m_offered;
};

} // namespace

SliderRow::SliderRow(core::AdjustmentSpec spec, Actions actions, QWidget* parent)
    : QWidget(parent), m_spec(std::move(spec)), m_actions(std::move(actions)), m_shownPosition(0.5, [this] { update(); }),
      m_colour(1, [this] { update(); }), m_entryAnchor(new EntryAnchor([this] { setShowingEntry(true); }, [this] { return m_display.entry.has_value(); }, this))
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setFixedHeight(static_cast<int>(points(kHeightPoints)));
    setFocusPolicy(Qt::TabFocus);
    setProperty(library::kKeepsArrowKeysProperty, true);
    setAccessibleName(QString::fromStdString(m_spec.title));
    describeKeys();
    // The anchor lies over the value text as a child widget and would otherwise take the mouse
    // there. Letting events through keeps every press with the row, which decides between a click
    // on the value and a drag.
    m_entryAnchor->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_entryAnchor->setAccessibleName(tr("Enter temperature in Kelvin"));
    // The content is built when the presenter asks for it, from the entry held at that moment, and
    // the callback returns null if the row has none by then.
    m_entryPopover = new controls::PopoverPresenter(*m_entryAnchor, controls::PopoverEdge::leading, [this] {
        QWidget* content = nullptr;
        if (m_display.entry)
            content = new SliderValuePopover(*m_display.entry, [this] { setShowingEntry(false); });
        if (content)
            controls::applyNeutralControlStyle(*content);
        return content;
    });
    m_entryPopover->setParent(this);
    // Placed without animation, so a new row does not slide from the 0.5 placeholder given in the
    // initialiser list.
    m_shownPosition.set(sliderPosition(m_spec.range, m_display.value));
}

SliderRow::~SliderRow()
{
    // The override cursor is application-wide and would outlive the row if a press were still
    // open. This can also call the owner's end callback, so whatever that callback captures must
    // still be alive here.
    cancelPress();
}

void SliderRow::setDisplay(Display display)
{
    // All comparisons have to come before the move below, which overwrites the old display.
    const bool valueChanged = display.value != m_display.value;
    const bool monochromeChanged = display.monochrome != m_display.monochrome;
    const bool entryChanged = display.entry.has_value() != m_display.entry.has_value();
    // Only the entry's presence is compared, not its content. A new entry replacing an old one is
    // still stored before the early return, but causes no repaint.
    const bool looksSame = !valueChanged && !monochromeChanged && !entryChanged && display.label == m_display.label
                           && display.neutral == m_display.neutral;
    m_display = std::move(display);
    if (looksSame)
        return; // the owner passes every row on each change of the edit; most are untouched
    // During a drag the knob must stay under the pointer, so it jumps to each value. A reset press
    // does not count as active, so the return to neutral springs, as do changes from keys or from
    // elsewhere in the editor.
    if (valueChanged)
        followValue(!isPressActive());
    if (monochromeChanged) {
        const controls::Motion motion = controls::reduceMotion()
            ? controls::Motion::immediate()
            : controls::Motion::curve(controls::easeOut.curve, controls::easeOut.durationSeconds);
        m_colour.animateTo(m_display.monochrome ? 0 : 1, motion);
    }
    // An open popover edits a value the row no longer accepts typing for, so it closes with the
    // entry.
    if (entryChanged && !m_display.entry)
        setShowingEntry(false);
    if (entryChanged)
        describeKeys();
    // The pill's width follows the label, so the anchor, and with it the popover's origin, has to
    // be moved whenever the label may have changed.
    m_entryAnchor->setGeometry(valueTextRect().toAlignedRect());
    if (valueChanged)
        controls::announceValueChange(this, m_display.value);
    update();
}

void SliderRow::followValue(bool animated)
{
    const double target = sliderPosition(m_spec.range, m_display.value);
    if (animated && !controls::reduceMotion())
        m_shownPosition.animateTo(target, panelSpring());
    else
        m_shownPosition.set(target);
}

void SliderRow::describeKeys()
{
    const QString entry = m_display.entry ? typedEntryText() : QString();
    setAccessibleDescription(controls::sliderKeysDescription(true, entry));
    QString tip = controls::sliderResetToolTip();
    if (m_display.entry)
        tip += QLatin1Char('\n') + tr("%1 enters %2").arg(controls::typedEntryKeyText(), entry);
    setToolTip(tip);
}

bool SliderRow::isShowingEntry() const
{
    return m_entryPopover->isPresented();
}

void SliderRow::setShowingEntry(bool shown)
{
    // Only opening needs an entry. Closing has to work without one, since setDisplay calls it
    // after the entry is already gone.
    if (shown && !m_display.entry)
        return;
    m_entryPopover->setPresented(shown);
}

double SliderRow::trackSpan() const
{
    // The lower bound keeps the span positive in a row narrower than the knob; dragChanged and
    // dragEnded divide by it.
    return std::max(width() - points(controls::SliderKnob::kSlotWidthPoints), points(1));
}

double SliderRow::knobCenterX() const
{
    // The track is inset by half a knob slot at each end, so positions 0 and 1 still draw the
    // whole knob inside the row.
    return m_shownPosition.value() * trackSpan() + points(controls::SliderKnob::kSlotWidthPoints / 2);
}

QRectF SliderRow::valueTextRect() const
{
    const QFontMetricsF metrics(rowFont(*this));
    // The 10 pt are padding: the label is drawn centred, which leaves 5 pt on each side.
    const double textWidth = metrics.horizontalAdvance(m_display.label) + points(10);
    return {width() - textWidth, 0, textWidth, points(kUpperLinePoints)};
}

QSize SliderRow::sizeHint() const
{
    return {static_cast<int>(points(240)), static_cast<int>(points(kHeightPoints))};
}

QSize SliderRow::minimumSizeHint() const
{
    return {static_cast<int>(points(60)), static_cast<int>(points(kHeightPoints))};
}

// ---- Input ---------------------------------------------------------------------------------

bool SliderRow::inValueZone(QPointF point) const
{
    // A fixed 90 pt at the right end of the upper line, independent of the label's width, so the
    // click target does not shrink with a short value such as "0".
    return point.y() <= points(kUpperLinePoints) && point.x() > width() - points(kValueZonePoints);
}

bool SliderRow::event(QEvent* event)
{
    if (controls::keepSliderKey(*event))
        return true;
    if (event->type() != QEvent::ToolTip || !m_display.entry)
        return QWidget::event(event);
    // The value text of a row with typed entry is a button of its own, with its own tooltip.
    const auto* help = static_cast<QHelpEvent*>(event);
    if (!valueTextRect().contains(help->pos()))
        return QWidget::event(event);
    QToolTip::showText(help->globalPos(),
                       tr("Click or press %1 to enter %2").arg(controls::typedEntryKeyText(), typedEntryText()), this);
    return true;
}

void SliderRow::mousePressEvent(QMouseEvent* event)
{
    // A press that arrives while one is already held is refused, so a gesture's starting point
    // cannot change halfway through.
    if (event->button() != Qt::LeftButton || m_pressStart) {
        event->ignore();
        return;
    }
    pressAt(event->position(), event->modifiers());
}

void SliderRow::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt turns the second press of a double-click into this event; the row decides for itself
    // (from the last plain click) whether it resets.
    mousePressEvent(event);
}

void SliderRow::pressAt(QPointF point, Qt::KeyboardModifiers modifiers)
{
    m_pressStart = point;
    // Decided once at the press and kept until the release. A press on the value text never
    // reaches dragChanged, so it calls neither begin nor end.
    m_valueButtonPress = m_display.entry && inValueZone(point);
    if (m_valueButtonPress)
        return;
    // Start and current point are the same, so this opens the gesture with no travel and the dead
    // zone stops it from changing the value, unless it is a reset.
    dragChanged(point, point, modifiers);
}

void SliderRow::mouseMoveEvent(QMouseEvent* event)
{
    // Mouse tracking is on for the hover look, so moves also arrive with no button down; without a
    // press they are dropped here.
    if (!m_pressStart || m_valueButtonPress)
        return;
    if (!(event->buttons() & Qt::LeftButton)) {
        // The release went elsewhere (a grab taken away): the gesture is over.
        m_pressStart.reset();
        dragEnded();
        return;
    }
    dragChanged(*m_pressStart, event->position(), event->modifiers());
}

void SliderRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressStart)
        return;
    // Copied because the press state is cleared before the popover opens or the drag ends, so code
    // called from there already sees the press as over.
    const bool valueButton = m_valueButtonPress;
    m_pressStart.reset();
    m_valueButtonPress = false;
    if (valueButton) {
        // The release has to land in the zone too, so sliding off the value text before letting go
        // abandons the click.
        if (inValueZone(event->position()))
            m_entryPopover->setPresented(true, event);
        return;
    }
    dragEnded();
}

void SliderRow::startPress(QPointF start)
{
    QGuiApplication::setOverrideCursor(Qt::ClosedHandCursor);
    // Remembers that this row pushed a cursor, so that exactly one restore follows, from dragEnded
    // or cancelPress. Override cursors stack, and an extra restore would remove somebody else's.
    m_cursorPushed = true;
    if (m_actions.begin)
        m_actions.begin();
    const bool onTrack = start.y() > points(kUpperLinePoints);
    // Less than one double-click interval since the last plain click makes this a reset. Only time
    // is compared, not distance. The initial minus infinity counts as long ago, so the first press
    // never resets.
    if (!platform::hasElapsed(m_lastTap, doubleClickSeconds(), now())) {
        // The press is marked as a reset before set is called, so a setDisplay made from inside
        // that call already finds it inactive and animates the knob.
        m_press = Press{.start = m_display.neutral, .x = start.x(), .onTrack = onTrack, .reset = true};
        if (m_actions.set)
            m_actions.set(m_display.neutral);
        return;
    }
    m_press = Press{.start = m_display.value, .x = start.x(), .onTrack = onTrack,
                    .atZero = m_display.value == m_display.neutral};
}

void SliderRow::dragChanged(QPointF start, QPointF current, Qt::KeyboardModifiers modifiers)
{
    if (!m_press) {
        startPress(start);
        update();
        if (m_press->reset)
            return;
    }
    // A reset press ignores the rest of its movement, so a shaky second click cannot drag the
    // value off neutral again.
    if (m_press->reset)
        return;
    const double dx = current.x() - m_press->x;
    // The dead zone applies only until the first real movement. After that the pointer may come
    // back to within 2 pt of its start and the value still follows.
    if (!m_press->moved && std::abs(dx) < points(kDeadZonePoints))
        return;
    const double w = trackSpan();
    const double f = isFine(modifiers) ? kFineFactor : 1.0;
    // Works in track positions, always from the value at the press, so rounding does not build up
    // over many moves. With a span of 200 pt, 20 pt of travel adds 0.1 to the position, or 0.02
    // with fine control. The factor scales the whole travel since the press, not just the latest
    // move.
    double next = sliderValueAt(m_spec.range, sliderPosition(m_spec.range, m_press->start) + f * dx / w);
    const double neutral = m_display.neutral;
    // Neutral catches only strictly inside the range; at an end of the range the drag stops there
    // anyway.
    const bool catches = m_spec.range.lower < neutral && neutral < m_spec.range.upper;
    bool atZero = false;
    if (catches) {
        // The gap to neutral expressed as pointer travel, hence the division by the fine factor.
        // With a 200 pt span, a gap of 0.015 is 3 pt at normal speed and snaps; with fine control
        // it takes 15 pt to cross and does not, so values close to neutral can still be reached.
        const double distance =
            std::abs(sliderPosition(m_spec.range, next) - sliderPosition(m_spec.range, neutral)) * w / f;
        if (distance < points(kCatchPoints)) {
            next = neutral; // Linux has no alignment haptic to play here
            atZero = true;
        }
    }
    m_press->atZero = atZero;
    // From here on the release ends a drag and no longer counts as a click.
    m_press->moved = true;
    if (m_actions.set)
        m_actions.set(next);
}

void SliderRow::dragEnded()
{
    if (!m_press)
        return;
    const Press press = *m_press;
    // Uses the stored value rather than the animated position, so a knob still springing is judged
    // by where it is heading. It is taken before the end callback, which may bring in a new
    // display.
    const double knob = sliderPosition(m_spec.range, m_display.value) * trackSpan()
                        + points(controls::SliderKnob::kSlotWidthPoints / 2);
    m_press.reset();
    if (m_cursorPushed) {
        QGuiApplication::restoreOverrideCursor();
        m_cursorPushed = false;
    }
    if (m_actions.end)
        m_actions.end();
    update();
    if (press.reset || press.moved) {
        // Forgetting the last click makes the next press start afresh: a third quick press after a
        // reset does not reset again, nor does one straight after a drag.
        m_lastTap = -std::numeric_limits<double>::infinity();
        return;
    }
    if (press.onTrack && std::abs(press.x - knob) > points(kKnobHitPoints) && m_actions.set)
        m_actions.set(sliderValueAt(m_spec.range, (press.x - points(8)) / trackSpan()));
    m_lastTap = now();
}

// Ends a press without treating it as a click: no jump to the pressed point and no time kept for a
// double-click. The end callback runs only if a press was open, so a gesture that dragEnded has
// already closed does not get a second one.
void SliderRow::cancelPress()
{
    m_pressStart.reset();
    m_valueButtonPress = false;
    if (!m_press)
        return;
    m_press.reset();
    if (m_cursorPushed) {
        QGuiApplication::restoreOverrideCursor();
        m_cursorPushed = false;
    }
    if (m_actions.end)
        m_actions.end();
}

double SliderRow::accessibleStep() const
{
    return m_spec.format == core::AdjustmentSpec::Format::ev ? 0.1 : 1.0;
}

void SliderRow::stepBy(int direction)
{
    if (direction == 0) {
        if (m_actions.end)
            m_actions.end();
        return;
    }
    stepByKeys(direction > 0 ? 1 : -1);
}

// Counts from the displayed value, so a repeated key moves on only once the owner has answered the
// previous step with setDisplay. At a limit of the range the callbacks still run, with the clamped
// value.
void SliderRow::stepByKeys(long long steps)
{
    setAsGesture(
        core::steppedValue(m_display.value, steps, accessibleStep(), m_spec.range.lower, m_spec.range.upper));
}

// Passes the value on as given, so limiting it to the range is up to the caller. m_press stays
// untouched, which is why the knob springs to a value set this way.
void SliderRow::setAsGesture(double value)
{
    if (m_actions.begin)
        m_actions.begin();
    if (m_actions.set)
        m_actions.set(value);
    if (m_actions.end)
        m_actions.end();
}

std::optional<controls::AccessibleControl::Range> SliderRow::accessibleRange() const
{
    return Range{m_display.value, m_spec.range.lower, m_spec.range.upper, accessibleStep()};
}

void SliderRow::setAccessibleValue(double value)
{
    // One whole gesture: one undo step, as a drag records.
    setAsGesture(m_spec.range.clamp(value));
}

QStringList SliderRow::accessibleActionNames() const
{
    return {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()};
}

void SliderRow::doAccessibleAction(const QString& name)
{
    stepBy(name == QAccessibleActionInterface::increaseAction() ? 1 : -1);
}

std::optional<QList<QWidget*>> SliderRow::accessibleChildren() const
{
    // The anchor exists as a child widget in either case, so an explicit empty list is what keeps
    // it from being announced on a row without typed entry.
    if (!m_display.entry)
        return QList<QWidget*>();
    return QList<QWidget*>{m_entryAnchor};
}

void SliderRow::keyPressEvent(QKeyEvent* event)
{
    using library::SliderKey;
    // Each key is one gesture of its own (one undo step), as a click on the track is.
    switch (controls::sliderKeyOf(*event)) {
    case SliderKey::stepDown: stepByKeys(-1); return;
    case SliderKey::stepUp: stepByKeys(1); return;
    case SliderKey::pageDown: stepByKeys(-library::kSliderPageSteps); return;
    case SliderKey::pageUp: stepByKeys(library::kSliderPageSteps); return;
    case SliderKey::lowest: setAsGesture(m_spec.range.lower); return;
    case SliderKey::highest: setAsGesture(m_spec.range.upper); return;
    case SliderKey::reset: setAsGesture(m_display.neutral); return; // as the second press of a double-click
    case SliderKey::typeValue:
        // As the value button's click by a key: the entry opens with the keys in its field.
        if (m_display.entry)
            controls::clickByKey(*m_entryAnchor);
        return;
    // The base class leaves the key unaccepted, so it can travel on to the parent widgets.
    case SliderKey::none: QWidget::keyPressEvent(event); return;
    }
}

void SliderRow::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void SliderRow::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QWidget::leaveEvent(event);
}

// The popover hangs on a part of this row, so it is closed along with any open press.
void SliderRow::hideEvent(QHideEvent* event)
{
    cancelPress();
    setShowingEntry(false);
    QWidget::hideEvent(event);
}

void SliderRow::resizeEvent(QResizeEvent* event)
{
    // The value text is aligned to the right edge, so a new width moves it even when the label
    // stays the same.
    m_entryAnchor->setGeometry(valueTextRect().toAlignedRect());
    QWidget::resizeEvent(event);
}

// ---- Drawing -------------------------------------------------------------------------------

QPainterPath SliderRow::focusRingOutline() const
{
    // Half the ring's pen inside the row, so that all of it shows.
    const double inset = points(1);
    // In points, the ring's outline starts at 15 + 2 + 1 = 18 and is 22 - 2 = 20 high, ending at
    // 38 of the row's 39. Half of that height as the radius gives fully round ends.
    const QRectF lowerLine(inset, points(kUpperLinePoints + 2) + inset, width() - 2 * inset,
                           points(kLowerLinePoints) - 2 * inset);
    return controls::roundedOutline(lowerLine, lowerLine.height() / 2);
}

void SliderRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Resting rows (a photo that cannot be opened) fade as the other disabled controls do.
    if (!isEnabled())
        painter.setOpacity(0.4);
    paintUpperLine(painter);
    // The track's centre line, 15 + 2 + 11 = 28 pt from the top, is the middle of the lower line.
    paintTrack(painter, points(kUpperLinePoints + 2 + kLowerLinePoints / 2));
}

void SliderRow::paintUpperLine(QPainter& painter)
{
    const QColor primary = controls::labelColor().resolve(this);
    const QColor secondary = controls::secondaryLabelColor().resolve(this);
    painter.setFont(rowFont(*this));
    const QRectF pill = valueTextRect();
    // The pill is the look of a value that takes typing: on any other row it would promise a
    // field that is not there, and the keys typed into it would reach the editor instead.
    const double pillOpacity = !m_display.entry ? 0 : (isPressActive() ? 0.06 : (m_hover ? 0.025 : 0));
    if (pillOpacity > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(controls::withOpacity(primary, pillOpacity));
        painter.drawRoundedRect(pill, points(4), points(4));
    }
    painter.setPen(primary);
    // The title gets only the width left of the pill, so a longer value leaves it less room
    // instead of being drawn over.
    painter.drawText(QRectF(0, 0, pill.left(), pill.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(m_spec.title));
    // An exact comparison works here because a reset and the catch both send neutral itself, not a
    // value computed near it.
    const bool quiet = m_display.value == m_display.neutral && !isPressActive();
    painter.setPen(quiet ? secondary : primary);
    painter.drawText(pill, Qt::AlignCenter, m_display.label);
}

void SliderRow::paintTrack(QPainter& painter, double y)
{
    const QColor primary = controls::labelColor().resolve(this);
    const double inset = points(controls::SliderKnob::kSlotWidthPoints / 2);
    const double w = trackSpan();
    const QRectF track(inset, y - points(1), w, points(2));
    paintSliderTrack(painter, track, m_spec.track, m_colour.value(), m_hover, primary);

    const double p = m_shownPosition.value();
    const double n = sliderPosition(m_spec.range, m_display.neutral);
    // A plain track always shows its fill. On any other track the fill fades in as the colour
    // fades out: a colour of 1 gives no fill, 0.25 gives 0.75 and monochrome gives the full fill.
    const double fillOpacity = m_spec.track == core::AdjustmentSpec::Track::plain ? 1.0 : 1.0 - m_colour.value();
    if (fillOpacity > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(controls::withOpacity(primary, (isPressActive() ? 0.65 : 0.4) * fillOpacity));
        // Spans the gap between knob and neutral whichever side the knob is on. With a 200 pt
        // span, a knob at 0.3 and neutral at 0.5, it starts 60 pt along the track and is 40 pt
        // long.
        const QRectF fill(std::min(p, n) * w + inset, y - points(1), std::abs(p - n) * w, points(2));
        painter.drawRoundedRect(fill, points(1), points(1));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(controls::withOpacity(primary, 0.3));
    painter.drawRoundedRect(QRectF(n * w + inset - points(0.5), y - points(4.5), points(1), points(9)), points(0.5),
                            points(0.5));

    using Phase = controls::SliderKnob::Phase;
    // Held wins over hover, since the pointer is normally over the row during a drag. A reset
    // press shows hover or rest, as it cannot be dragged.
    const Phase phase = isPressActive() ? Phase::held : (m_hover ? Phase::hover : Phase::rest);
    // Unlike the value text, the knob allows a small tolerance: a value 0.004 off neutral still
    // draws as unmodified.
    const bool modified = std::abs(m_display.value - m_display.neutral) >= 0.005;
    controls::SliderKnob::paint(painter, QPointF(p * w + inset, y), phase, modified, this);
}

} // namespace panels

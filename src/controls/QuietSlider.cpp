/*
 * Turns mouse, key, assistive and animated input into one clamped value and paints the bar, fill
 * and knob from it. Drags, glides and assistive changes pass through applyUserValue, which snaps
 * to the step; keys skip the snapping, and both routes end in setValue. Each interaction is framed
 * by beginEditing and endEditing, and the m_editing flag keeps their signals paired. A click that
 * starts a glide leaves the frame open until onGlideStep sees the animation settle. A press, key
 * or assistive change calls cancelGlide first, so an old glide cannot overwrite the new value.
 */
#include "controls/QuietSlider.h"

#include "controls/FocusRing.h"

#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "controls/SliderKeys.h"
#include "core/StepGrid.h"
#include "library/LibraryKeys.h"

#include <QAccessibleActionInterface>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace controls {
namespace {

// The slot the knob moves in: wider than the widest drawn knob (9 pt held, plus overshoot), so
// the track runs between the knob centres at the two bounds.
constexpr double kKnobSlotPoints = 12;
constexpr double kDeadZonePoints = 2;
constexpr double kFineFactor = 0.2;
const Motion kPhaseMotion = Motion::spring(0.3, 0.64);
const Motion kGlideMotion = Motion::spring(0.5, 0.86);

} // namespace

QuietSlider::QuietSlider(QWidget* parent)
    : QWidget(parent), m_phase(0, [this] { update(); }), m_glide(0, [this] { onGlideStep(); })
{
    setFocusPolicy(Qt::StrongFocus);
    setProperty(library::kKeepsArrowKeysProperty, true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleDescription(sliderKeysDescription(false));
}

QSize QuietSlider::sizeHint() const
{
    return QSize(int(points(110)), int(points(24)));
}

void QuietSlider::setValue(double value)
{
    // std::clamp needs its bounds in order, which setRange guarantees.
    const double clamped = std::clamp(value, m_minimum, m_maximum);
    // Returning here keeps a slot that writes the same value back from causing another signal.
    if (clamped == m_value)
        return;
    m_value = clamped;
    update();
    announceValueChange(this, m_value);
    Q_EMIT valueChanged(m_value);
}

void QuietSlider::setRange(double minimum, double maximum)
{
    m_minimum = std::min(minimum, maximum);
    m_maximum = std::max(minimum, maximum);
    // Clamps the value again: a value of 8 under a new range of 0 to 5 becomes 5 and is announced.
    // If the value still fits, setValue returns without repainting, yet the knob's place depends
    // on the range, hence the update below.
    setValue(m_value);
    update();
}

void QuietSlider::setNeutral(std::optional<double> neutral)
{
    m_neutral = neutral;
    setAccessibleDescription(sliderKeysDescription(m_neutral.has_value()));
    update();
}

double QuietSlider::keyStep() const
{
    // A snapping step finer than a key step would turn every key back to where it started.
    return m_step > 0 ? m_step : (m_maximum - m_minimum) / 100.0;
}

double QuietSlider::trackStart() const
{
    return points(kKnobSlotPoints) / 2;
}

double QuietSlider::trackSpan() const
{
    // The floor of 1 keeps the divisions by the span in dragTo and mouseReleaseEvent finite when
    // the widget is narrower than the knob slot.
    return std::max(width() - points(kKnobSlotPoints), 1.0);
}

double QuietSlider::xForValue(double value) const
{
    const double range = m_maximum - m_minimum;
    // An empty range puts the knob at the start instead of dividing by zero.
    const double fraction = range > 1e-9 ? (value - m_minimum) / range : 0.0;
    return trackStart() + std::clamp(fraction, 0.0, 1.0) * trackSpan();
}

QPointF QuietSlider::knobCenter() const
{
    return {xForValue(m_value), height() / 2.0};
}

void QuietSlider::applyUserValue(double raw)
{
    double v = raw;
    // The grid starts at the minimum, not at zero: with minimum 1 and step 2, a raw 4.2 becomes 1
    // + 2 × 2 = 5. Rounding may pass the maximum (range 0 to 10, step 4, raw 10 gives 12), which
    // setValue clamps back to 10.
    if (m_step > 0)
        v = m_minimum + m_step * std::round((v - m_minimum) / m_step); // std::round: halves away from zero
    setValue(v);
}

void QuietSlider::beginEditing()
{
    // A press or key during a glide continues the interaction already open, so listeners get no
    // second true.
    if (m_editing)
        return;
    m_editing = true;
    Q_EMIT editingChanged(true);
}

void QuietSlider::endEditing()
{
    if (!m_editing)
        return;
    m_editing = false;
    Q_EMIT editingChanged(false);
}

void QuietSlider::updatePhase()
{
    const double target = m_held ? 2 : m_hovered ? 1 : 0;
    m_phase.animateTo(target, reduceMotion() ? Motion::immediate() : kPhaseMotion);
}

// Expects the interaction to be open already, and closes it itself, either at once or when the
// glide settles.
void QuietSlider::glideTo(double target)
{
    const double clamped = std::clamp(target, m_minimum, m_maximum);
    if (reduceMotion()) {
        applyUserValue(clamped);
        endEditing();
        return;
    }
    // A running glide keeps its position and velocity and is only retargeted.
    if (!m_gliding)
        m_glide.set(m_value);
    // Set before the animation starts, because onGlideStep ignores its calls while this is false.
    m_gliding = true;
    m_glide.animateTo(clamped, kGlideMotion);
    // With nothing left to move, for example when the target is the current value, the interaction
    // is closed here rather than left waiting for a step.
    if (!m_glide.isMoving()) {
        m_gliding = false;
        endEditing();
    }
}

void QuietSlider::glideToValue(double target)
{
    if (!isEnabled())
        return;
    beginEditing();
    glideTo(target);
}

void QuietSlider::cancelGlide()
{
    // Cleared first so that a callback out of set() is ignored by onGlideStep. The interaction
    // stays open; callers must end it.
    m_gliding = false;
    m_glide.set(m_glide.value());
}

void QuietSlider::onGlideStep()
{
    if (!m_gliding)
        return;
    // The spring can swing past its target, so a glide to a bound is held inside the range.
    // m_glide keeps the unsnapped position: with minimum 0 and step 10, a glide at 13 shows 10 and
    // at 16 shows 20.
    const double glided = std::clamp(m_glide.value(), m_minimum, m_maximum);
    if (glided != m_value)
        applyUserValue(glided);
    update();
    if (m_glide.isMoving())
        return;
    m_gliding = false;
    endEditing();
}

void QuietSlider::beginPress(QMouseEvent* event, bool doubleClick)
{
    if (!isEnabled() || event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    cancelGlide();
    beginEditing();
    m_held = true;
    updatePhase();
    // Recorded after cancelGlide, so a drag starts from where the glide was stopped. The knob's
    // centre is kept because the release judges the click against where the knob stood at the
    // press.
    m_press = Press{event->position().x(), m_value, knobCenter().x(), false, doubleClick};
}

void QuietSlider::mousePressEvent(QMouseEvent* event)
{
    beginPress(event, false);
}

// Qt sends press, release, double-click, release, so the first click may already have started a
// glide; beginPress stops it.
void QuietSlider::mouseDoubleClickEvent(QMouseEvent* event)
{
    beginPress(event, true);
}

// Requires m_press to be set; both callers check it.
void QuietSlider::dragTo(double x, Qt::KeyboardModifiers modifiers)
{
    const double dx = x - m_press->startX;
    // The dead zone counts only until the first real movement; afterwards a drag back to its
    // origin still tracks.
    if (!m_press->moved && std::abs(dx) < points(kDeadZonePoints))
        return;
    m_press->moved = true;
    const bool fine = modifiers & (Qt::AltModifier | Qt::ShiftModifier);
    const double factor = fine ? kFineFactor : 1.0;
    // Works from the value at the press, not the last snapped one, so small moves add up under a
    // coarse step. With a range of 0 to 200, a 100-pixel track and a start of 50, moving 25 pixels
    // gives 100, or 60 with a fine modifier.
    applyUserValue(std::clamp(m_press->startValue + factor * (dx / trackSpan()) * (m_maximum - m_minimum),
                              m_minimum, m_maximum));
}

void QuietSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (m_press && (event->buttons() & Qt::LeftButton))
        dragTo(event->position().x(), event->modifiers());
}

void QuietSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_press || event->button() != Qt::LeftButton)
        return;
    // Must run before m_press is reset, since it reads it. It also makes a release beyond the dead
    // zone count as a drag when no move event came before.
    dragTo(event->position().x(), event->modifiers());
    const Press press = *m_press;
    m_press.reset();
    m_held = false;
    updatePhase();
    if (!press.moved) {
        if (press.doubleClick && m_neutral) {
            glideTo(*m_neutral);
            return;
        }
        const double halfKnob = points(kKnobSlotPoints) / 2;
        // A click within 6 + 2 = 8 pt of the knob's centre changes nothing. A double-click without
        // a neutral value is judged here like a single click.
        if (std::abs(press.startX - press.knobCenterX) > halfKnob + points(kDeadZonePoints)) {
            // The inverse of xForValue: with the track starting at 6 and spanning 100, a press at
            // 81 gives 0.75.
            const double fraction = std::clamp((press.startX - trackStart()) / trackSpan(), 0.0, 1.0);
            glideTo(m_minimum + fraction * (m_maximum - m_minimum));
            return;
        }
    }
    endEditing();
}

void QuietSlider::stepBy(int steps)
{
    setByKey(core::steppedValue(m_value, steps, keyStep(), m_minimum, m_maximum));
}

void QuietSlider::setByKey(double value)
{
    if (!isEnabled())
        return;
    cancelGlide();
    beginEditing();
    const double before = m_value;
    // Not snapped, so End reaches the true maximum: with a range of 0 to 9 and step 4 it gives 9,
    // where a drag to the end rounds to 8.
    setValue(value);
    if (before == m_value)
        Q_EMIT valueChanged(m_value); // the action is sent even at a bound
    endEditing();
}

QString QuietSlider::accessibleValueText() const
{
    return QString::number(m_value, 'g', 6);
}

std::optional<AccessibleControl::Range> QuietSlider::accessibleRange() const
{
    return Range{m_value, m_minimum, m_maximum, keyStep()};
}

void QuietSlider::setAccessibleValue(double value)
{
    if (!isEnabled())
        return;
    cancelGlide();
    beginEditing();
    applyUserValue(std::clamp(value, m_minimum, m_maximum));
    endEditing();
}

QStringList QuietSlider::accessibleActionNames() const
{
    if (!isEnabled())
        return {};
    return {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()};
}

void QuietSlider::doAccessibleAction(const QString& name)
{
    // A disabled slider is turned away further down, in setByKey.
    stepBy(name == QAccessibleActionInterface::increaseAction() ? 1 : -1);
}

bool QuietSlider::event(QEvent* event)
{
    if (keepSliderKey(*event))
        return true;
    if (event->type() == QEvent::ToolTip && m_neutral && isEnabled()) {
        // The reset is the slider's own, whatever its owner's tooltip says of the value.
        const QString own = toolTip();
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                           own.isEmpty() ? sliderResetToolTip() : own + QLatin1Char('\n') + sliderResetToolTip(), this);
        return true;
    }
    return QWidget::event(event);
}

void QuietSlider::keyPressEvent(QKeyEvent* event)
{
    using library::SliderKey;
    switch (sliderKeyOf(*event)) {
    case SliderKey::stepDown: stepBy(-1); return;
    case SliderKey::stepUp: stepBy(1); return;
    case SliderKey::pageDown: stepBy(-library::kSliderPageSteps); return;
    case SliderKey::pageUp: stepBy(library::kSliderPageSteps); return;
    case SliderKey::lowest: setByKey(m_minimum); return;
    case SliderKey::highest: setByKey(m_maximum); return;
    case SliderKey::reset:
        // As a double-click: a glide back to neutral; a slider without one has nothing to reset.
        if (m_neutral)
            glideToValue(*m_neutral);
        return;
    case SliderKey::typeValue:
    // QWidget ignores the key, which lets it travel on to the parent.
    case SliderKey::none: QWidget::keyPressEvent(event); return;
    }
}

void QuietSlider::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    updatePhase();
}

void QuietSlider::leaveEvent(QEvent*)
{
    m_hovered = false;
    updatePhase();
}

void QuietSlider::hideEvent(QHideEvent*)
{
    m_phase.set(m_held ? 2 : m_hovered ? 1 : 0);
    cancelGlide();
    m_press.reset();
    m_held = false;
    // cancelGlide leaves the interaction open, so hiding mid-drag or mid-glide must close it here;
    // with m_press gone, later move and release events do nothing.
    endEditing();
}

void QuietSlider::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        m_press.reset();
        m_held = m_hovered = false;
        m_phase.set(0);
        cancelGlide();
        endEditing();
    }
    QWidget::changeEvent(event);
}

void QuietSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double knobX = knobCenter().x();
    // Must come before paintKnob, which relies on the NoPen set here and whose halo has to cover
    // the bar.
    paintBar(painter, knobX);
    paintKnob(painter, knobX);
}

void QuietSlider::paintBar(QPainter& painter, double knobX) const
{
    const double p = isEnabled() ? phase() : 0;
    // Splits the phase into two ramps and cuts off the spring's overshoot: at 1.5, hover is 1 and
    // held 0.5, so the fill's opacity is 0.4 + 0.125 = 0.525.
    const double hover = std::clamp(p, 0.0, 1.0);
    const double held = std::clamp(p - 1, 0.0, 1.0);
    const QColor label = labelColor().resolve(this);
    const double barY = height() / 2.0 - points(1);
    const QRectF bar(trackStart(), barY, trackSpan(), points(2));
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(label, isEnabled() ? 0.1 + 0.06 * hover : 0.05));
    painter.drawRoundedRect(bar, points(1), points(1));

    const double neutralX = xForValue(m_neutral.value_or(m_minimum));
    // The fill may run to either side: with a neutral of 0 in a range of -100 to 100, a value of
    // -50 fills leftwards from the middle.
    const QRectF fill(std::min(neutralX, knobX), barY, std::abs(knobX - neutralX), points(2));
    if (fill.width() <= 0)
        return;
    painter.setBrush(withOpacity(label, isEnabled() ? 0.4 + 0.25 * held : 0.15));
    painter.drawRoundedRect(fill, points(1), points(1));
}

QRectF QuietSlider::knobRect(double knobX) const
{
    const double p = isEnabled() ? phase() : 0;
    // Width by height in points is 5 × 16 at rest, 7 × 18 hovered and 9 × 16 held; the floor of 3
    // limits an undershoot.
    const double w = points(std::max(2 * p + 5, 3.0));
    const double t = points(p <= 1 ? 16 + 2 * p : 18 - 2 * (p - 1));
    return {knobX - w / 2, height() / 2.0 - t / 2, w, t};
}

QPainterPath QuietSlider::focusRingOutline() const
{
    // Around the knob, which the arrow keys move.
    const QRectF knob = knobRect(knobCenter().x());
    const double ring = points(3);
    return roundedOutline(knob.adjusted(-ring, -ring, ring, ring), knob.width() / 2 + ring);
}

void QuietSlider::paintKnob(QPainter& painter, double knobX) const
{
    const QRectF knob = knobRect(knobX);
    const double w = knob.width();
    const double halo = points(1.5);
    // The halo cuts the bar and the fill around the knob.
    painter.setBrush(cardFill().resolve(this));
    painter.drawRoundedRect(knob.adjusted(-halo, -halo, halo, halo), w / 2 + halo, w / 2 + halo);
    painter.setBrush(withOpacity(knobFill().resolve(this), isEnabled() ? 1.0 : 0.4));
    painter.drawRoundedRect(knob, w / 2, w / 2);
}

} // namespace controls

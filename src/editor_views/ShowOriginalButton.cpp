/*
 * Turns a held left mouse button into a show-original switch on the editor status. Mouse, hide,
 * disable, ungrab and window-deactivate events all go through setHeld(), which stores the state
 * and calls onHold on a change.
 */
#include "editor_views/ShowOriginalButton.h"

#include "controls/Palette.h"
#include "controls/Points.h"
#include "editor/EditorStatus.h"

#include <QMouseEvent>
#include <QPointer>

namespace editor_views {

ShowOriginalButton::ShowOriginalButton(editor::EditorStatus* status, QWidget* parent)
    : controls::TouchButton({}, QStringLiteral("square.split.2x1"), parent)
{
    setObjectName(QStringLiteral("showOriginal"));
    // The backslash key stays out of crop mode, so the tooltip names it only elsewhere.
    const auto nameTheKey = [this](bool cropping) {
        setToolTip(cropping ? tr("Hold to see the original") : tr("Hold to see the original (or hold \\)"));
    };
    // Sets the first tooltip, as the signal reports later changes; without a status the key is
    // named.
    nameTheKey(status && status->cropping());
    if (status)
        connect(status, &editor::EditorStatus::croppingChanged, this, nameTheKey);
    setAccessibleName(tr("Show Original"));
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(qRound(controls::points(26)), qRound(controls::points(26)));
    // The tracked pointer turns the callback into a no-op once the status is deleted.
    onHold = [status = QPointer<editor::EditorStatus>(status)](bool pressed) {
        if (status)
            status->setShowOriginal(pressed);
    };
}

ShowOriginalButton::~ShowOriginalButton()
{
    // Runs while onHold still exists, so a hold in progress is reported as ended.
    setHeld(false);
}

void ShowOriginalButton::setHeld(bool pressed)
{
    // Several events can end one hold, such as a release followed by a hide; the repeats stop
    // here.
    if (pressed == m_held)
        return;
    m_held = pressed;
    if (onHold)
        onHold(pressed);
}

QColor ShowOriginalButton::labelColor() const { return controls::quietIcon().resolve(this); }

// The base button's own tracking would highlight and click; the hold is all this button does.
void ShowOriginalButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setHeld(true);
}

void ShowOriginalButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        setHeld(false);
}

// Left empty to keep the base class from tracking the pointer during a hold.
void ShowOriginalButton::mouseMoveEvent(QMouseEvent*) {}

void ShowOriginalButton::hideEvent(QHideEvent* event)
{
    setHeld(false);
    controls::TouchButton::hideEvent(event);
}

void ShowOriginalButton::changeEvent(QEvent* event)
{
    // EnabledChange arrives for enabling as well, hence the second test.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        setHeld(false);
    controls::TouchButton::changeEvent(event);
}

bool ShowOriginalButton::event(QEvent* event)
{
    if (event->type() == QEvent::UngrabMouse || event->type() == QEvent::WindowDeactivate)
        setHeld(false);
    return controls::TouchButton::event(event);
}

} // namespace editor_views

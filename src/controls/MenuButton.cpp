/*
 * Makes an unmodified Down click the button while its menu is closed; other keys go to the base
 * class.
 */
#include "controls/MenuButton.h"

#include "controls/KeyActivation.h"

#include <QKeyEvent>

namespace controls {

void MenuButton::keyPressEvent(QKeyEvent* event)
{
    // The keypad's Down counts too.
    const bool plainDown = event->key() == Qt::Key_Down && (event->modifiers() & ~Qt::KeypadModifier) == 0;
    if (!plainDown) {
        ToolbarQuietButton::keyPressEvent(event);
        return;
    }
    if (!isMenuOpen())
        clickByKey(*this);
    event->accept();
}

} // namespace controls

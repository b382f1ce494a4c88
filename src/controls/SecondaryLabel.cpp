#include "controls/SecondaryLabel.h"

#include "controls/Palette.h"

#include <QEvent>

namespace controls {

SecondaryLabel::SecondaryLabel(const QString& text, double opacity, QWidget* parent)
    : QLabel(text, parent), m_opacity(opacity)
{
    follow();
}

void SecondaryLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        follow();
}

void SecondaryLabel::follow()
{
    const QWidget* source = parentWidget() ? parentWidget() : this;
    const QColor wanted = withOpacity(labelColor().resolve(appearanceOf(source)), 0.5 * m_opacity);
    if (palette().color(QPalette::WindowText) == wanted)
        return;
    QPalette own = palette();
    own.setColor(QPalette::WindowText, wanted);
    setPalette(own);
}

} // namespace controls

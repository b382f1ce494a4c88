/*
 * A label that leaves its colouring to bindSecondaryText, called once at construction.
 */
#include "controls/SecondaryLabel.h"

#include "controls/AppearanceColors.h"

namespace controls {

SecondaryLabel::SecondaryLabel(const QString& text, double opacity, QWidget* parent) : QLabel(text, parent)
{
    bindSecondaryText(*this, opacity);
}

} // namespace controls

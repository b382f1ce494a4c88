/*
 * Maps each shape kind and mode to its fixed symbol, text, sign or colour, and steps a mode to the
 * next one. Nothing is stored, so a result depends on the argument and, for the texts, on the
 * installed translation.
 */
#include "panels/ShapeLooks.h"

#include <QCoreApplication>

namespace panels {
namespace {

using Kind = core::MaskComponent::Kind;
using Mode = core::MaskComponent::Mode;

QString tr(const char* text)
{
    // The context string is part of the key under which translations are looked up; changing it
    // here alone would leave these texts untranslated.
    return QCoreApplication::translate("panels::ShapeLooks", text);
}

} // namespace

QString kindSymbol(Kind kind)
{
    // Brush leaves the switch and shares the final return, which also catches a value outside the
    // enumerators. The other lookups here are built alike, with add as the fallback for modes.
    switch (kind) {
    case Kind::linear: return QStringLiteral("rectangle.tophalf.inset.filled");
    case Kind::radial: return QStringLiteral("oval");
    case Kind::brush: break;
    }
    return QStringLiteral("paintbrush.pointed");
}

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::linear: return tr("Linear Gradient");
    case Kind::radial: return tr("Radial Gradient");
    case Kind::brush: break;
    }
    return tr("Brush");
}

QString kindTileTitle(Kind kind)
{
    switch (kind) {
    case Kind::linear: return tr("Linear");
    case Kind::radial: return tr("Radial");
    case Kind::brush: break;
    }
    return tr("Brush");
}

QString modeTitle(Mode mode)
{
    switch (mode) {
    case Mode::subtract: return tr("Subtract");
    case Mode::intersect: return tr("Intersect");
    case Mode::add: break;
    }
    return tr("Add");
}

QString modeSign(Mode mode)
{
    switch (mode) {
    case Mode::subtract: return QStringLiteral("\u2212");
    case Mode::intersect: return QStringLiteral("\u2229");
    case Mode::add: break;
    }
    return QStringLiteral("+");
}

QColor modeColour(Mode mode)
{
    switch (mode) {
    case Mode::subtract: return QColor::fromRgbF(0.9f, 0.36f, 0.3f);
    case Mode::intersect: return QColor::fromRgbF(0.55f, 0.45f, 0.9f);
    case Mode::add: break;
    }
    return QColor::fromRgbF(0.25f, 0.68f, 0.4f);
}

Mode nextMode(Mode mode)
{
    switch (mode) {
    case Mode::add: return Mode::subtract;
    case Mode::subtract: return Mode::intersect;
    case Mode::intersect: break;
    }
    return Mode::add;
}

} // namespace panels

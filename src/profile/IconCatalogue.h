#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace profile {

/// Whether the system knows a symbol by this name (here: whether the application's symbol map
/// names a glyph for it).
using SymbolCheck = std::function<bool(const QString&)>;

/// One titled group of the icon chooser.
struct IconCategory {
    QString title;
    QStringList symbols;
};

/// The six categories with only the symbols `knows` accepts, order kept; a category stays, with
/// its title, even when none of its symbols is known. Pure.
std::vector<IconCategory> knownIconCategories(const SymbolCheck& knows);
/// The welcome's short row with only the known symbols, order kept. Pure.
QStringList knownWelcomeIcons(const SymbolCheck& knows);

/// The icon an avatar shows: `icon` when known, else "camera.fill".
QString shownIcon(const QString& icon, const SymbolCheck& knows);

} // namespace profile

#include "controls/QuietScrollBar.h"

#include "controls/AppearanceColors.h"
#include "controls/Palette.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace controls {

namespace {

QString rgba(const QColor& colour, double alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(alpha, 0, 'f', 2);
}

void styleBar(QScrollBar& bar)
{
    // Style sheets take no appearance-dependent colours: the sheet is rebuilt on every change.
    const QColor label = labelColor().resolve(inheritedAppearance(bar));
    const QString sheet = QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }"
                                     "QScrollBar::handle:vertical { background: %1; border-radius: 3px;"
                                     " min-height: 28px; margin: 2px 2px 2px 2px; }"
                                     "QScrollBar::handle:vertical:hover { background: %2; }"
                                     "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical"
                                     " { height: 0; border: none; background: none; }"
                                     "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"
                                     " { background: none; }")
                          .arg(rgba(label, 0.22), rgba(label, 0.38));
    // Setting the same sheet again (on a change of style) would polish the bar anew for nothing.
    if (bar.styleSheet() != sheet)
        bar.setStyleSheet(sheet);
}

} // namespace

void quietScrollBar(QAbstractScrollArea& area)
{
    // Its content covers the whole area, so no focus ring could show on the area itself: the keys
    // go to the controls inside, which the focus service scrolls into view.
    area.setFocusPolicy(Qt::NoFocus);
    QScrollBar& bar = *area.verticalScrollBar();
    followAppearance(bar, [&bar] { styleBar(bar); });
}

} // namespace controls

#include "controls/KeyList.h"

#include "controls/FocusRing.h"
#include "controls/Points.h"

#include <QKeyEvent>
#include <QMenu>
#include <QScrollArea>
#include <QWidget>

namespace controls {

namespace {

/// The corners of the rows' highlights, which the ring follows.
constexpr double kRowCornerPoints = 6;

} // namespace

bool isMenuKey(const QKeyEvent& event)
{
    return event.key() == Qt::Key_Menu
           || (event.key() == Qt::Key_F10 && (event.modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier);
}

bool movesInList(const QKeyEvent& event)
{
    return (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
}

QPainterPath keyListRing(const QRectF& row, const QRectF& list)
{
    // The whole pen inside the row, half a pen clear of its edge: the line boxes of the rows
    // above and below (a header's descenders among them) end right at that edge.
    const double inset = points(1.5);
    const QRectF around = row.isEmpty() ? list : row;
    return roundedOutline(around.adjusted(inset, inset, -inset, -inset), points(kRowCornerPoints) - inset);
}

void popUpFromKeys(QMenu& menu, const QWidget& row)
{
    menu.popup(row.mapToGlobal(QPoint(0, row.height())));
    if (!menu.actions().isEmpty())
        menu.setActiveAction(menu.actions().constFirst());
}

void revealInScrollAreas(QWidget& widget, const QRect& rect)
{
    const int margin = qRound(points(8));
    for (QWidget* around = widget.parentWidget(); around; around = around->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(around);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(&widget))
            continue;
        const QRect inContent(widget.mapTo(area->widget(), rect.topLeft()), rect.size());
        area->ensureVisible(inContent.center().x(), inContent.center().y(), margin + inContent.width() / 2,
                            margin + inContent.height() / 2);
    }
}

} // namespace controls

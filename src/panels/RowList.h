#pragma once

#include "controls/AccessibleControl.h"
#include "controls/FocusRing.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace panels {

class ListRow;

/// A list of mask rows or shape rows as one keyboard stop, as the sidebar's list is: Tab reaches
/// the list once. Holding the keys, Up and Down go to the previous or next row (the ends do not
/// wrap), Home and End to the first and last, and each move chooses that row as a click on it
/// does, unless it is chosen already (a move never unchooses); Space and Return act as a click on
/// the current row does; the Menu key and Shift+F10 open the current row's menu, hanging from it
/// with its first item current. The current row is the chosen one, else the one the keys were on
/// last; with neither, Down and Home start at the top, Up and End at the bottom. Only the current
/// row offers its buttons to Tab, right after the list.
///
/// Its focus ring lies just inside the current row's edge, clear of the row's glyph and text
/// (round the whole list while no row is current). The rows may sit anywhere inside the list (a
/// mask's row atop its block); the owner lays them out and hands them over in order with
/// `setRows` after every change. Main thread only.
class RowList : public QWidget, public controls::FocusShaped, public controls::AccessibleControl {
    Q_OBJECT
public:
    explicit RowList(QWidget* parent = nullptr);

    /// The rows as shown, top to bottom; each lies inside the list.
    void setRows(std::vector<ListRow*> rows);
    const std::vector<ListRow*>& rows() const { return m_rows; }
    /// The row the keys are on, or null.
    ListRow* current() const;

    QPainterPath focusRingOutline() const override;
    /// The current row's place is the list's micro focus: where a menu opened by the keys
    /// points, and where a click does what the keys do.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::List; }
    QStringList accessibleActionNames() const override;
    void doAccessibleAction(const QString& name) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    /// The current row's rectangle in the list's coordinates; empty without one.
    QRectF currentRect() const;
    void moveTo(ListRow* row);
    void openMenu();
    void offerButtons();

    std::vector<ListRow*> m_rows;
    /// The row the keys were on last, kept while no row is chosen.
    QPointer<ListRow> m_last;
};

} // namespace panels

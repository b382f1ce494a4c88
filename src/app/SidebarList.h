#pragma once

#include "controls/ChoiceRows.h"
#include "controls/FocusRing.h"

#include <vector>

namespace app {

class SidebarRow;

/// The sidebar's rows as one keyboard stop, as a platform list is: Tab reaches the list once,
/// not each row. Holding the keys, Up and Down move the highlight to the previous or next row
/// that can be chosen (section headers are passed over; the ends do not wrap), Home and End to
/// the first and last, and each move chooses that row at once, as a click on it does; with
/// nothing highlighted Down and Home start at the top, Up and End at the bottom. The Menu key
/// and Shift+F10 ask for the highlighted row's menu (`menuRequested`). The row the keys are on
/// is scrolled into view.
///
/// Its focus ring follows the highlight, just inside its edge, clear of the row's glyph and
/// text (round the whole list while nothing is highlighted). A Tab stop as the application's
/// buttons are (`Qt::TabFocus`). Main thread only; owns its rows, as `ChoiceGroup` does.
class SidebarList final : public controls::ChoiceGroup, public controls::FocusShaped {
    Q_OBJECT
public:
    explicit SidebarList(QWidget* parent = nullptr);

    /// Appends a row; a header is shown but never chosen by the keys.
    void add(SidebarRow* row);
    /// The highlighted row, or null.
    SidebarRow* current() const;

    QPainterPath focusRingOutline() const override;
    /// The highlighted row's place is the list's micro focus: what a scroll area keeps in view
    /// and where a keyboard-opened menu points.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

Q_SIGNALS:
    /// The Menu key or Shift+F10 on `row`, the highlighted row.
    void menuRequested(app::SidebarRow* row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void choose(SidebarRow* row);
    void requestMenu();
    /// Scrolls the enclosing scroll area so that the highlighted row shows.
    void revealCurrent();

    /// The rows the keys can choose, in order.
    std::vector<SidebarRow*> m_choices;
};

} // namespace app

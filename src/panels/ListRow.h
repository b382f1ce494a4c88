#pragma once

#include "controls/AnimatedValue.h"
#include "panels/RowBackground.h"

#include <QWidget>

#include <vector>

class QAbstractButton;
class QMenu;

namespace panels {

class RowIcon;

/// What the mask rows and the shape rows share: a line 28 pt tall with 8 pt of padding at both
/// ends, its `RowBackground` (the hover fill easing over 0.14 s; the selection fill carried by
/// the list's `RowHighlight` when there is one), a click anywhere on the row outside its
/// buttons, and its `RowIcon`s lined up 8 pt apart at the trailing end.
///
/// The row changes nothing itself: a subclass turns clicks into editor-model calls and tells the
/// row which icons are present. Main thread only.
class ListRow : public QWidget {
    Q_OBJECT
public:
    static constexpr double kHeightPoints = 28;
    static constexpr double kPaddingPoints = 8;
    static constexpr double kSpacingPoints = 8;
    static constexpr double kMinimumGapPoints = 4; ///< the least space between text and what follows

    bool isSelected() const { return m_background.selected; }
    bool isHovered() const { return m_background.hover; }
    /// The hover fill's opacity as drawn now.
    double hoverFill() const { return m_hoverFill.value(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    /// The row's context menu as the row is now; the caller owns it.
    virtual QMenu* makeContextMenu(QWidget* parent) = 0;
    /// The row's context menu ready to show: it belongs to the window (an item may remove the
    /// row) and deletes itself when it closes.
    QMenu* prepareContextMenu();

    /// Does what a click on the row (outside its buttons) does.
    void click() { onClicked(); }
    /// Whether the row's buttons are stops of Tab: only the row a list's keys are on offers its
    /// buttons to the keys, so that Tab passes a list once and not each row's buttons. The
    /// pointer reaches them either way.
    void setButtonsTakeKeys(bool take);

protected:
    ListRow(double selectionOpacity, RowHighlight* highlight, QWidget* parent);

    void setSelected(bool selected);
    /// The row's icons, leading to trailing; they become children of the row.
    void setIcons(std::vector<RowIcon*> icons);
    /// Lines the present icons up again (sliding when `animated`).
    void placeIcons(bool animated);
    /// Where the row's text must end: 4 pt before the first present icon's frame, else before the
    /// trailing padding. The frames are wider than their glyphs, so the gap seen is larger.
    double textRight() const;
    void paintBackground(QPainter& painter) const;

    /// A press and release of the left button on the row itself.
    virtual void onClicked() = 0;
    /// The buttons that act on the row, leading to trailing: its icons, unless the row has more.
    virtual std::vector<QAbstractButton*> buttons() const;
    /// The pointer came or left; subclasses show or hide icons.
    virtual void onHoverChanged() {}

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void setHover(bool hover);

    RowBackground m_background;
    RowHighlight* m_highlight;
    controls::AnimatedValue m_hoverFill;
    std::vector<RowIcon*> m_icons;
    double m_iconsLeading = 0;
    bool m_pressed = false;
};

} // namespace panels

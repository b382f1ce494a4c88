#pragma once

#include "controls/AccessibleControl.h"
#include "controls/AnimatedValue.h"
#include "controls/Palette.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace controls {

/// A full-width selectable row of lists and menus: a faint wash under the pointer (unless
/// selected), a small shrink while pressed, and `action` called on the press itself (a drag off
/// the row before release does not cancel it). The caller owns the selection: `action` changes
/// it and the caller calls `setSelected`. At least 28 pt high, content padded 8 pt. Subclasses
/// paint the content.
///
/// Assistive technologies see one button, selected when chosen, whose press action calls
/// `action` as a click does, without the press look; holding the keys, the row answers Space and
/// Return through that same action (`clickByKey`). Main thread only.
class ChoiceRow : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    explicit ChoiceRow(std::function<void()> action, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }
    double pressScale() const { return m_scale.value(); }
    /// The hover wash's opacity: 0.045 while hovered and not selected.
    double washOpacity() const { return m_hovered && !m_selected ? 0.045 : 0.0; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    void addAccessibleState(QAccessible::State& state) const override;
    QStringList accessibleActionNames() const override;
    void doAccessibleAction(const QString& name) override;

Q_SIGNALS:
    void selectedChanged(bool selected);

protected:
    /// Where the content goes: the row less its side padding.
    QRectF contentRect() const;
    virtual void paintContent(QPainter& painter, const QRectF& rect) = 0;
    virtual QSizeF contentSize() const = 0;
    virtual void onSelectedChanged() {}

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::function<void()> m_action;
    bool m_selected = false;
    bool m_hovered = false;
    bool m_pressed = false;
    AnimatedValue m_scale;
};

/// A `ChoiceRow` showing an `accent` check mark and a title (shown verbatim, as plain text): the
/// row of menus that pick one value out of a few. The mark grows from 40 % and fades in when
/// selected, on a spring (at once, and at full size, with reduce-motion). Each row is a Tab stop
/// of its menu, picked by Space or Return.
class TickChoice : public ChoiceRow {
    Q_OBJECT
public:
    TickChoice(const QString& title, std::function<void()> action, QWidget* parent = nullptr);

    double checkScale() const { return m_checkScale.value(); }
    double checkOpacity() const { return m_checkOpacity.value(); }
    const QString& title() const { return m_title; }
    void setTitle(const QString& title);
    /// Ends the check mark's motion where it is going: a list that opens shows its tick at once.
    void settle();

protected:
    void paintContent(QPainter& painter, const QRectF& rect) override;
    QSizeF contentSize() const override;
    void onSelectedChanged() override;

private:
    QString m_title;
    AnimatedValue m_checkScale;
    AnimatedValue m_checkOpacity;
};

/// A column of choice rows sharing one selection highlight (6 pt corners, `tint` or the label
/// colour at 10 %) that moves from row to row with the press spring, or jumps with
/// reduce-motion. The highlight goes to the row selected last, and it slides from where it was
/// whatever order the owner clears the old row and selects the new one in, as long as both
/// happen in one turn of the main queue; with no row selected after that turn it vanishes, and
/// the next row selected shows it at once. Takes ownership of the rows. Main thread only.
class ChoiceGroup : public QWidget {
    Q_OBJECT
public:
    explicit ChoiceGroup(const DynamicColor* tint = nullptr, QWidget* parent = nullptr);

    void addRow(ChoiceRow* row);
    /// The highlight's current rectangle; empty when no row is selected.
    QRectF highlightRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    /// The row the highlight belongs behind: the one selected last while it stays selected,
    /// else the first selected row; null when none is.
    ChoiceRow* chosenRow() const;
    void rowSelectionChanged(ChoiceRow* row, bool selected);
    void moveHighlight(bool animated);

    const DynamicColor* m_tint;
    QVBoxLayout* m_layout;
    std::vector<ChoiceRow*> m_rows;
    ChoiceRow* m_lastSelected = nullptr;
    /// The highlight has a place to slide from: it is shown, or was until this turn.
    bool m_hasHighlight = false;
    AnimatedValue m_top;
    AnimatedValue m_height;
};

} // namespace controls

#pragma once

#include "controls/AnimatedValue.h"
#include "controls/FocusRing.h"

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

namespace profile {

class Profile;

/// A cell's tooltip: the symbol without ".fill", its dots as spaces ("mountain.2.fill" → "mountain 2").
QString iconCellTooltip(const QString& symbol);

/// One round cell of a picker: the symbol on a faint disc, or on the avatar's disc with an
/// accent ring while chosen. It grows from 90 % to 96 % under the pointer (0.12 s ease-out) and
/// to full size when chosen (the picker's spring). It takes the keys by a click; which cell Tab
/// reaches, and the arrows, are its `IconKeyGrid`'s. The focus ring goes where the accent ring
/// would, or just inside it on the chosen cell, so that both show. Main thread only.
class IconCell final : public QAbstractButton, public controls::FocusShaped {
    Q_OBJECT
public:
    IconCell(const QString& symbol, double sizePoints, bool chosen, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    bool isChosen() const { return m_chosen; }
    void setChosen(bool chosen);
    bool isHovered() const { return m_hover; }
    QSize sizeHint() const override;
    QPainterPath focusRingOutline() const override;
    /// The chosen cell's disc, which its ring lies on.
    QColor focusRingFill() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString m_symbol;
    double m_size;
    bool m_chosen;
    bool m_hover = false;
    controls::AnimatedValue m_chosenAmount;
    controls::AnimatedValue m_hoverAmount;
};

/// A grid of icon cells bound to the profile's icon: `columns` columns of cells `sizePoints`
/// across, 6 pt apart both ways. Clicking a cell assigns its symbol to the profile's icon (which
/// stores it), also when it is already the icon; the chosen mark follows every change of the
/// icon, wherever it comes from. Main thread only.
class AvatarPicker final : public QWidget {
    Q_OBJECT
public:
    AvatarPicker(Profile& profile, const QStringList& icons, int columns, double sizePoints, QWidget* parent = nullptr);

    const QList<IconCell*>& cells() const { return m_cells; }
    int columns() const { return m_columns; }
    QSize sizeHint() const override;

private:
    void showChosen();

    Profile& m_profile;
    QList<IconCell*> m_cells;
    int m_columns;
    double m_size;
};

} // namespace profile

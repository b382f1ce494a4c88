#pragma once

#include "controls/MenuButton.h"
#include "editor/CropState.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace controls {
class TickChoice;
}

namespace editor_views {

/// The crop bar's aspect button: the "aspectratio" symbol, the chosen aspect's label and a small
/// secondary chevron, on the header's quiet wash; its menu opens by Down too. Main thread only.
class AspectButton final : public controls::MenuButton {
    Q_OBJECT
public:
    explicit AspectButton(QWidget* parent = nullptr);

protected:
    QFont labelFont() const override;
    QColor labelColor() const override;
    QMarginsF labelPadding() const override;
    void paintOverlay(QPainter& painter, const QRectF& shape) override;
};

/// A symbol drawn in the secondary label colour, taking no clicks: the straighten mark.
class SymbolMark final : public QWidget {
public:
    SymbolMark(const QString& symbol, double sidePoints, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
};

/// A vertical hairline between groups of the bar.
class BarDivider final : public QWidget {
public:
    BarDivider(double heightPoints, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// The straighten value beside the slider ("+7.2°"): 11 pt, trailing-aligned in a fixed width so
/// the slider does not move as the digits change. A double-click calls `onDoubleClick`.
class StraightenValue final : public QWidget {
    Q_OBJECT
public:
    explicit StraightenValue(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QSize sizeHint() const override;

    std::function<void()> onDoubleClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QFont valueFont() const;

    QString m_text;
};

/// The aspect popover's content: one ticked row per aspect, in menu order, under one moving
/// highlight; 150 pt wide. A row's press calls `choose` with its aspect; the rows follow
/// `setChosen`. Main thread only.
class AspectMenu final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kWidth = 150;

    AspectMenu(editor::CropState::Aspect chosen, std::function<void(editor::CropState::Aspect)> choose,
               QWidget* parent = nullptr);

    void setChosen(editor::CropState::Aspect aspect);
    /// The row titled `title`, if any.
    controls::TickChoice* row(const QString& title) const;

private:
    std::vector<controls::TickChoice*> m_rows; ///< in menu order
};

} // namespace editor_views

#pragma once

#include "controls/AnimatedValue.h"
#include "profile/page/RankedBars.h"

#include <QWidget>

namespace profile {

class Bar;

/// One row of `RankedBars`: the label line (the leader's star, the name, the figures) above its
/// `Bar`, 4 pt apart. The star's tooltip names what the leader is ("Favourite camera"). Main
/// thread only.
class RankedRowView : public QWidget {
public:
    RankedRowView(const RankedRow& row, QString crown, QWidget* parent = nullptr);

    /// Takes the new figures of the same name; the bar moves with `motion`.
    void setRow(const RankedRow& row, const controls::Motion& motion);
    const RankedRow& row() const { return m_row; }
    const Bar& bar() const { return *m_bar; }
    /// Where the star is drawn; empty when the row wears none.
    QRectF starRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double lineHeight() const;

    RankedRow m_row;
    QString m_crown;
    Bar* m_bar;
};

} // namespace profile

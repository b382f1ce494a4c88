#pragma once

#include "profile/stats/StatsPeriod.h"

#include <QString>
#include <QWidget>

namespace profile {

/// "Nothing taken today yet", "… this week yet", …, "Nothing taken so far yet". Pure.
QString emptyPeriodHeadline(StatsPeriod period);
/// The hint under the headline: a line about good light for today, about gear and habits for
/// every other period. Pure.
QString emptyPeriodHint(StatsPeriod period);

/// The quiet placeholder of a period without photos: a camera symbol beside the headline and
/// the hint, vertically centred, padded by 18 pt on a faintly tinted rounded panel that spans
/// the full width offered. Texts wrap inside it. Lays itself out (height for width). Main
/// thread only.
class EmptyPeriod : public QWidget {
public:
    explicit EmptyPeriod(StatsPeriod period, QWidget* parent = nullptr);

    StatsPeriod period() const { return m_period; }
    void setPeriod(StatsPeriod period);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    /// The text column's width within a panel `width` wide.
    double textWidth(double width) const;
    double textHeight(double width) const;

    StatsPeriod m_period;
};

} // namespace profile

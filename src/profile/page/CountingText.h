#pragma once

#include "controls/AnimatedValue.h"

#include <QFont>
#include <QString>
#include <QWidget>

namespace profile {

/// The text of a count while it moves: `value` rounded half away from zero and grouped the
/// en_US way ("1,234"). Non-finite values read 0; values beyond the 64-bit range are clamped.
QString countingText(double value);

/// A count in large figures that, when it changes under a motion, counts through the whole
/// numbers in between instead of jumping: every frame of the motion redraws the rounded value.
/// The font's digits should be of equal width (the page's system font has them) so the figure
/// does not jitter. A figure wider than the widget shrinks to fit. Main thread only.
class CountingText : public QWidget {
public:
    explicit CountingText(double value, QFont font, QWidget* parent = nullptr);

    /// Moves to `value` with `motion` (the page passes `valueMotion()`).
    void setValue(double value, const controls::Motion& motion);
    /// The value drawn now, part-way through a motion.
    double shownValue() const { return m_value.value(); }
    /// The value the motion ends at.
    double value() const { return m_value.target(); }
    /// The text drawn now.
    QString text() const { return countingText(shownValue()); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onStep();

    QFont m_font;
    QString m_shownText;
    controls::AnimatedValue m_value;
};

} // namespace profile

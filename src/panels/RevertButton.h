#pragma once

#include "controls/AnimatedValue.h"
#include "controls/FlatButton.h"

namespace panels {

/// The inspector's bottom button, stretched across the column: "Revert to Original" or, in mask
/// mode, "Remove All Masks". Each press turns its symbol once anticlockwise (the trash can tips
/// instead) unless motion is reduced. Main thread only.
class RevertButton : public controls::FlatButton {
    Q_OBJECT
public:
    explicit RevertButton(QWidget* parent = nullptr);

    /// Switches title, symbol and tooltip; a new configuration starts unturned.
    void configure(const QString& title, const QString& symbol, const QString& help);
    /// Presses so far, as the symbol shows them now (animated).
    double turns() const { return m_turns.value(); }
    /// Counts one press for the symbol's motion.
    void turn();
    /// The symbol's rotation in degrees for `turns` presses of `symbol`.
    static double symbolAngle(const QString& symbol, double turns);

protected:
    QMarginsF labelPadding() const override;
    void paintOverlay(QPainter& painter, const QRectF& shape) override;

private:
    QString m_shownSymbol;
    controls::AnimatedValue m_turns;
};

} // namespace panels

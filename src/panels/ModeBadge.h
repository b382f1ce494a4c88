#pragma once

#include "controls/AnimatedValue.h"
#include "controls/Effects.h"
#include "controls/FocusRing.h"
#include "core/LocalMask.h"

#include <QAbstractButton>

namespace panels {

/// The badge at the start of a shape row, an 18 pt disc. On a mask's first shape it shows the
/// kind's symbol on a clear disc (label colour when the row is selected, else secondary); on
/// the others the mode's sign in white on the mode's colour. A change of mode pops the badge
/// to 1.25 and eases the colour over 0.18 s. It only shows: the row decides what a click does.
/// Main thread only.
class ModeBadge : public QAbstractButton, public controls::FocusShaped {
    Q_OBJECT
public:
    static constexpr double kSidePoints = 18;

    explicit ModeBadge(const core::MaskComponent& shape, bool first, QWidget* parent = nullptr);

    void setShape(const core::MaskComponent& shape, bool first, bool selected);
    bool isFirst() const { return m_first; }
    core::MaskComponent::Mode mode() const { return m_mode; }
    /// What the badge shows now: the sign, or empty on a first shape (which shows the symbol).
    QString sign() const;
    /// The disc's colour as drawn now; transparent on a first shape.
    QColor discColour() const;
    double popScale() const { return m_pop.scale(); }

    QSize sizeHint() const override;
    QPainterPath focusRingOutline() const override;
    /// The mode's disc under the ring, where it is drawn.
    QColor focusRingFill() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshHelp();

    core::MaskComponent::Kind m_kind;
    core::MaskComponent::Mode m_mode;
    bool m_first;
    bool m_selected = false;
    QColor m_fromColour;
    controls::AnimatedValue m_colourMix; ///< 0 at `m_fromColour`, 1 at the mode's colour
    controls::PopOnChange m_pop;
};

} // namespace panels

#pragma once

#include "controls/AnimatedValue.h"
#include "controls/ControlTouch.h"
#include "controls/Effects.h"
#include "controls/Palette.h"

#include <QAbstractButton>

#include <vector>

class QGraphicsOpacityEffect;

namespace panels {

/// The small icon button at the end of mask and shape rows: an 11 pt glyph in a 22 × 20 pt
/// frame, with a tooltip. The glyph takes the caller's tint when there is one, else the label
/// colour under the pointer and the secondary colour otherwise; under the pointer a rounded
/// wash (radius 4, label colour at 10 %) shows behind it. Lifts and sinks with the shared touch
/// feedback.
///
/// Rows show an icon only at times (`setPresent`): it fades in and out (0.14 s ease-out) and
/// takes no clicks while absent. `placeRowIcons` lines the present ones up: an icon coming in
/// appears in its place, one already shown slides to its new place (0.14 s). An icon takes
/// clicks only once it is fully shown and in its place, so that a click lands where the user saw
/// it: a hover calls the icons in over what the row drew there a moment before (a long name),
/// and a click that comes with the pointer is the row's. Main thread only.
class RowIcon : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double kWidthPoints = 22;
    static constexpr double kHeightPoints = 20;
    static constexpr double kGlyphPoints = 11;

    /// An icon showing the symbol `symbol`.
    RowIcon(const QString& help, const QString& symbol, QWidget* parent = nullptr);
    /// An icon showing `glyph`, a widget of its own (the turning invert icon), which it adopts and
    /// tints through its palette's window-text colour.
    RowIcon(const QString& help, QWidget* glyph, QWidget* parent = nullptr);

    void setHelp(const QString& help);
    QString help() const { return m_help; }
    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    /// The glyph's colour whatever the pointer does; null for the pointer-following colours. The
    /// palette entries live for the process.
    void setTint(const controls::DynamicColor* tint);
    /// Briefly grows the glyph to `scale` and springs it back (nothing with reduce-motion).
    void popGlyph(double scale);

    bool isHovered() const { return m_hover; }
    /// The glyph's colour and the wash's opacity as they are now.
    QColor glyphColor() const;
    double washOpacity() const { return m_hover ? 0.1 : 0; }

    bool isPresent() const { return m_present; }
    /// Fades in (and takes clicks) or fades out (and then hides). With `animated` false it jumps.
    void setPresent(bool present, bool animated = true);
    /// Moves to `topLeft` in its parent, sliding there when `animated` and already shown.
    void moveTo(QPointF topLeft, bool animated);
    bool isSliding() const;
    /// Present, faded fully in and in its place: a click there is the icon's.
    bool takesClicks() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    /// The icon finished fading out and hid, or started showing: rows re-place their icons.
    void presenceSettled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void fadeStep();
    void slideStep();
    void refreshClicks();

    QString m_help;
    QString m_symbol;
    QWidget* m_glyph = nullptr;
    const controls::DynamicColor* m_tint = nullptr;
    bool m_hover = false;
    bool m_present = true;
    controls::ControlTouch m_touch;
    controls::PopOnChange m_pop;
    controls::AnimatedValue m_opacity;
    controls::AnimatedValue m_x;
    controls::AnimatedValue m_y;
    QGraphicsOpacityEffect* m_fade;
};

/// Lines up the present `icons` (leading to trailing order) so the last ends at `trailingX`,
/// `spacingPoints` apart and centred on `centreY`; absent ones fade where they are, and once
/// hidden wait in the place they would take with all icons present. Returns the leading edge of
/// the line (`trailingX` when none is present).
double placeRowIcons(const std::vector<RowIcon*>& icons, double trailingX, double centreY, double spacingPoints,
                     bool animated);

} // namespace panels

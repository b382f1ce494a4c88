#pragma once

#include "controls/AnimatedValue.h"
#include "controls/Effects.h"
#include "controls/FlatButton.h"

#include <functional>

namespace editor_views {

/// A tool toggle of the editor's tools row (crop, masks): an icon-only quiet button whose glyph
/// is drawn in the tool's tint while the tool is open and in `quietIcon` while closed (the
/// change eases out over 0.2 s), pops to 1.22 on opening and dips to 0.9 on closing, and, for a
/// tool that turns, spins half a revolution on a spring each time it opens (the angle only
/// grows). While open a faint rounded wash sits behind the glyph. Reduce-motion keeps only the
/// change of colour, made at once.
///
/// The glyph painter draws in the colour and square it is given, and how open the tool looks,
/// from 0 (closed) to 1 (open), easing with the colour: a glyph that looks different when open
/// (the filled mask) cross-fades its two looks by it. Main thread only.
class ToolIconButton final : public controls::ToolbarQuietButton {
    Q_OBJECT
public:
    using GlyphPainter = std::function<void(QPainter&, const QRectF& square, const QColor& colour, double openness)>;

    ToolIconButton(const controls::DynamicColor& tint, bool turns, GlyphPainter glyph, QWidget* parent = nullptr);

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    double turnDegrees() const { return m_turn.target(); }
    double tintMix() const { return m_tintMix.value(); }
    QSize sizeHint() const override;
    /// The square every button of the tools row's icon toggles takes.
    static QSize squareSize();
    /// The rounded square behind the glyph of a button of `size` that the hover, press and
    /// open washes fill.
    static QRectF washRect(QSize size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const controls::DynamicColor& m_tint;
    bool m_turns;
    GlyphPainter m_glyph;
    bool m_open = false;
    controls::AnimatedValue m_tintMix;
    controls::AnimatedValue m_turn;
    controls::PopOnChange m_pop;
};

} // namespace editor_views

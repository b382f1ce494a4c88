/*
 * Chooses the colours of a slider track and paints them over a neutral capsule. The painter evenly
 * spaces whatever number of colours the chooser returns, and an empty list leaves just the
 * capsule.
 */
#include "panels/SliderTrack.h"

#include "controls/Palette.h"

#include <QLinearGradient>
#include <QPainter>

namespace panels {
namespace {

QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
}

QColor white(double level)
{
    return rgb(level, level, level);
}

// The system colours the hue track runs through (their light-appearance values).
const QColor kSystemRed = rgb(1.0, 0.23, 0.19);
const QColor kSystemYellow = rgb(1.0, 0.8, 0.0);
const QColor kSystemGreen = rgb(0.2, 0.78, 0.35);
const QColor kSystemCyan = rgb(0.2, 0.68, 0.9);
const QColor kSystemBlue = rgb(0.0, 0.48, 1.0);

} // namespace

std::vector<QColor> trackGradient(core::AdjustmentSpec::Track track)
{
    using Track = core::AdjustmentSpec::Track;
    switch (track) {
    case Track::temperature: return {rgb(0.3, 0.5, 0.95), white(0.85), rgb(0.98, 0.8, 0.25)};
    case Track::tint: return {rgb(0.3, 0.75, 0.35), white(0.85), rgb(0.85, 0.35, 0.8)};
    case Track::hue:
        // The first and last colours are the same because hue is circular: both ends of the track
        // mean the same colour.
        return {kSystemRed, kSystemYellow, kSystemGreen, kSystemCyan, kSystemBlue, rgb(0.8, 0.2, 0.9), kSystemRed};
    case Track::saturation: return {white(0.6), rgb(0.95, 0.25, 0.2)};
    case Track::vibrance: return {white(0.6), rgb(0.55, 0.68, 0.82), rgb(0.45, 0.3, 0.98)};
    case Track::plain: break;
    }
    return {};
}

void paintSliderTrack(QPainter& painter, const QRectF& rect, core::AdjustmentSpec::Track track, double colourOpacity,
                      bool hover, const QColor& primary)
{
    // Half the height as radius makes each end a half circle.
    const double radius = rect.height() / 2;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(controls::withOpacity(primary, hover ? 0.16 : 0.1));
    painter.drawRoundedRect(rect, radius, radius);
    const std::vector<QColor> colours = trackGradient(track);
    // Two colours are the least that work, since the stop positions below divide by the count less
    // one.
    if (colours.size() >= 2 && colourOpacity > 0) {
        QLinearGradient gradient(rect.topLeft(), rect.topRight());
        // Stops run evenly from 0 to 1: three colours land at 0, 0.5 and 1, the seven hue colours
        // a sixth apart.
        for (std::size_t i = 0; i < colours.size(); ++i)
            gradient.setColorAt(static_cast<double>(i) / static_cast<double>(colours.size() - 1), colours[i]);
        // Multiplying keeps an opacity the caller already set, and the restore below brings it
        // back.
        painter.setOpacity(painter.opacity() * colourOpacity);
        painter.setBrush(gradient);
        painter.drawRoundedRect(rect, radius, radius);
    }
    painter.restore();
}

} // namespace panels

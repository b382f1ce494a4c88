// The application's mark as the intro draws it: the sun grows into seven nested rounded squares.

#include "app/intro/IntroScene.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace app::intro {

namespace {

// The mark is modelled at 824 units; layer 0 is the outermost, layer 6 (a circle) the innermost.
constexpr double kModel = 824;

double layerSize(int i) { return kModel - 574 * std::pow(i / 6.0, 0.8); }
double layerOffset(int i) { return (kModel - layerSize(i)) * 0.36 * 0.5; }
double cornerRatio(int i) { return 0.225 + 0.275 * std::pow(i / 6.0, 1.4); }
/// When layers 0, 1 and 2 start growing out of the layer inside them, in units of the mark's progress.
constexpr double kGrowDelay[3] = {0.55, 0.35, 0.15};

struct Layer {
    double size;
    double offset;
};

QPainterPath roundedSquare(QPointF center, double scale, Layer layer, double corner)
{
    const double side = scale * layer.size;
    QPainterPath path;
    path.addRoundedRect(QRectF(center.x() - side / 2, center.y() + scale * layer.offset - side / 2, side, side),
                        corner * side, corner * side);
    return path;
}

/// A soft drop shadow without a blur filter: the shape grown in steps, each faint.
void paintShadow(QPainter& painter, const QPainterPath& shape, double opacity, double blur, QPointF offset)
{
    constexpr int kSteps = 6;
    painter.save();
    painter.translate(offset);
    const QRectF bounds = shape.boundingRect();
    for (int step = kSteps; step >= 1; --step) {
        const double grow = blur * step / kSteps;
        QTransform widen;
        widen.translate(bounds.center().x(), bounds.center().y());
        widen.scale((bounds.width() + grow) / bounds.width(), (bounds.height() + grow) / bounds.height());
        widen.translate(-bounds.center().x(), -bounds.center().y());
        painter.fillPath(widen.map(shape), QColor::fromRgbF(0, 0, 0, float(opacity / kSteps)));
    }
    painter.restore();
}

} // namespace

void Scene::drawMark(QPainter& painter) const
{
    const double shown = smoothstep((m_t - 2.3) / 0.4);
    if (shown <= 0)
        return;
    painter.save();
    painter.setOpacity(painter.opacity() * shown);
    const Sun sun = sunPath(m_t, m_w, m_h);
    const QPointF center(sun.x, sun.y);
    const double scale = sun.r / kModel;
    const double progress = clamp01(m_e);

    // Each outer layer grows out of the one inside it.
    Layer current[3];
    double grown[3];
    Layer inside{layerSize(3), layerOffset(3)};
    for (int i = 2; i >= 0; --i) {
        grown[i] = easeOut((progress - kGrowDelay[i]) / 0.45);
        current[i] = {inside.size + (layerSize(i) - inside.size) * grown[i],
                      inside.offset + (layerOffset(i) - inside.offset) * grown[i]};
        inside = current[i];
    }
    for (int i = 0; i < 3; ++i) {
        if (grown[i] <= 0)
            continue;
        const QPainterPath square = roundedSquare(center, scale, current[i], cornerRatio(i));
        if (i == 0)
            paintShadow(painter, square, 0.4 * grown[0], 24 * scale, QPointF(0, 10 * scale));
        painter.fillPath(square, palette()[i].color(std::min(2.5 * grown[i], 1.0)));
        if (i != 0)
            continue;
        const double side = scale * current[0].size;
        const double inset = 1.5 * scale;
        const QRectF rim(center.x() - side / 2 + inset, center.y() + scale * current[0].offset - side / 2 + inset,
                         side - 2 * inset, side - 2 * inset);
        const double radius = std::max(0.0, scale * (cornerRatio(0) * current[0].size - 1));
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, float(0.08 * grown[0])), std::max(3 * scale, 0.5)));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rim, radius, radius);
    }
    for (int i = 3; i < 7; ++i)
        painter.fillPath(roundedSquare(center, scale, {layerSize(i), layerOffset(i)}, cornerRatio(i)), palette()[i].color());
    painter.restore();
}

} // namespace app::intro

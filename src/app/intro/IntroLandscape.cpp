// The intro's foreground: the birds, the three ridges with their mist, the hiker and the campfire.

#include "app/intro/IntroGradients.h"
#include "app/intro/IntroScene.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace app::intro {

namespace {

// Offsets from the leading bird: dx in steps of 2.2 b and dy in steps of 2 b, with negative dx
// trailing because the flock flies right. The phase, in radians, keeps the birds from bobbing and
// flapping together.
struct Bird {
    double dx, dy, phase;
};
constexpr std::array<Bird, 6> kBirds{
    {{0, 0, 0}, {-2.6, 1.6, 1.3}, {-5.0, 3.1, 2.2}, {-2.4, -1.9, 0.7}, {-4.9, -3.6, 2.9}, {-7.6, 0.4, 1.8}}};

struct Ridge {
    Rgb night;
    Rgb dawn;
    double gradientTop; ///< × height
};
constexpr std::array<Ridge, 3> kRidges{{{{32, 32, 66}, {100, 44, 80}, 0.6},
                                        {{18, 19, 44}, {54, 27, 56}, 0.69},
                                        {{8, 8, 19}, {22, 13, 28}, 0.75}}};

/// The ridge's line as a fraction of the height, at `f` of the width.
double ridgeProfile(int index, double f)
{
    switch (index) {
    case 0: return 0.665 + 0.025 * std::sin(7.1 * f + 0.6) + 0.018 * std::sin(13.3 * f + 2.1);
    case 1: return 0.745 + 0.035 * std::sin(4.3 * f + 2.4) + 0.012 * std::sin(11.7 * f);
    default: {
        // Despite its name this raises the ridge: y grows downwards, so subtracting the bell curve
        // lifts the line by 0.07 of the height at f = 0.33. At f = 0.53 dip is 1 and the lift is
        // down to about 0.026.
        const double dip = (f - 0.33) / 0.2;
        return 0.83 - 0.07 * std::exp(-dip * dip) + 0.012 * std::sin(9.4 * f + 1.3);
    }
    }
}

// Samples the profile at 97 points and uses the samples as control points, ending every curve at
// the midpoint to the next one, so neighbouring pieces join without a corner. The path also takes
// in the bottom corners, which gives a closed area to fill.
QPainterPath ridgeOutline(int index, double width, double height)
{
    std::array<QPointF, 97> points;
    for (int j = 0; j <= 96; ++j)
        points[j] = {j / 96.0 * width, ridgeProfile(index, j / 96.0) * height};
    QPainterPath path(QPointF(0, height));
    path.lineTo(points[0]);
    for (int j = 0; j < 96; ++j)
        path.quadTo(points[j], (points[j] + points[j + 1]) / 2);
    path.lineTo(points[96]);
    path.lineTo(width, height);
    path.closeSubpath();
    return path;
}

QPen roundPen(const QColor& colour, double width)
{
    QPen pen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    return pen;
}

// n feeds the phases and the speed of the sines in drawFlames, so tongues sharing a value would
// move alike. inner selects the paler colours of the flame's core.
struct Tongue {
    int n;
    double dx, height, width; ///< × the fire's unit
    bool inner;
};
constexpr std::array<Tongue, 7> kTongues{{{0, -0.2, 0.775, 0.34, false},
                                          {1, -0.08, 1.1875, 0.34, false},
                                          {2, 0.05, 1.25, 0.34, false},
                                          {3, 0.17, 0.975, 0.34, false},
                                          {4, 0.27, 0.625, 0.34, false},
                                          {7, -0.06, 0.55, 0.2, true},
                                          {8, 0.06, 0.62, 0.2, true}}};

} // namespace

// The flight lasts from 2.5 to 5.4 s. leaderX runs from -0.08 to 1.08 of the width, so the leader
// enters and leaves beyond the edges, and the ink fades over the first and last fifth.
void Scene::drawBirds(QPainter& painter) const
{
    const double u = (m_t - 2.5) / 2.9;
    if (u <= 0 || u >= 1)
        return;
    const double shown = smoothstep(5 * u) * smoothstep(5 * (1 - u));
    const double b = 0.011 * m_h;
    const double leaderX = (1.16 * u - 0.08) * m_w;
    const double leaderY = (0.27 - 0.05 * u) * m_h;
    QPainterPath flock;
    for (const Bird& bird : kBirds) {
        const double x = leaderX + 2.2 * b * bird.dx;
        const double y = leaderY + 2 * b * bird.dy + 0.6 * b * std::sin(2.2 * m_t + bird.phase);
        const double flap = b * ((0.5 * std::sin(10 * m_t + bird.phase) + 0.5) * 0.85 + 0.15);
        flock.moveTo(x - 1.4 * b, y - flap);
        flock.quadTo(x - 0.6 * b, y - 0.25 * flap - 0.35 * b, x, y);
        flock.quadTo(x + 0.6 * b, y - 0.25 * flap - 0.35 * b, x + 1.4 * b, y - flap);
    }
    // One path holds the whole flock, so crossing strokes don't darken the translucent ink twice.
    // The pen stays at least 1 point wide on canvases lower than about 325.
    painter.strokePath(flock, roundPen(kGround.color(0.8 * shown), std::max(0.28 * b, 1.0)));
}

void Scene::drawRidges(QPainter& painter) const
{
    for (int i = 0; i < 3; ++i)
        drawRidge(painter, i);
}

void Scene::drawRidge(QPainter& painter, int i) const
{
    // Ridge 0 starts at 0.35 s and each next one 0.2 s later, so ridge 2 fades in from 0.75 to
    // 1.55 s.
    const double appear = smoothstep((m_t - (0.35 + 0.2 * i)) / 0.8);
    if (appear <= 0)
        return;
    const double k = m_dawn;
    const Ridge& ridge = kRidges[i];
    painter.save();
    // Multiplying keeps the fade that draw() has set. The hiker, mist and campfire below inherit
    // this opacity and the upward slide, and so stay attached to their ridge.
    painter.setOpacity(painter.opacity() * appear);
    painter.translate(0, 0.025 * m_h * (1 - appear));

    const QPainterPath outline = ridgeOutline(i, m_w, m_h);
    const Rgb base = ridge.night.toward(ridge.dawn, k);
    const Rgb rim{150 + 90 * k, 110 + 40 * k, 150 - 40 * k};
    QLinearGradient fill(0, ridge.gradientTop * m_h, 0, (ridge.gradientTop + 0.12) * m_h);
    fill.setStops(evenStops(std::vector<Rgb>{base.toward(rim, 0.12 - 0.035 * i), base}));
    painter.fillPath(outline, fill);
    const Rgb rimLine{206 + k * (255 - 206), 214 + k * (190 - 214), 238 + k * (110 - 238)};
    painter.strokePath(outline, QPen(rimLine.color(0.16 + 0.12 * k - 0.05 * i), 1));

    if (i == 1) {
        painter.save();
        painter.setOpacity(painter.opacity() * smoothstep((m_t - 1.0) / 0.7));
        drawHiker(painter, base.toward(kGround, 0.55));
        painter.restore();
    }
    if (i < 2) {
        const double centre = (ridge.gradientTop + 0.07) * m_h;
        const QRectF band(0, centre - 0.05 * m_h, m_w, 0.1 * m_h);
        const QColor mist = Rgb{70 + 166 * k, 72 + 78 * k, 120 + 4 * k}.color(0.16 + 0.06 * k);
        QColor clear = mist;
        clear.setAlphaF(0);
        QLinearGradient gradient(band.topLeft(), band.bottomLeft());
        gradient.setStops(evenStops(std::vector<QColor>{clear, mist, clear}));
        painter.fillRect(band, gradient);
    }
    if (i == 2)
        drawCampfire(painter);
    painter.restore();
}

void Scene::drawHiker(QPainter& painter, const Rgb& colour) const
{
    const double p = 0.058 * m_h;
    // Walks from 0.7 to 0.77 of the width in 7.7 s and then holds that position. The ground height
    // comes from the same profile as ridge 1's outline, so the index 1 below must match the ridge
    // on which drawRidge places the hiker.
    const double along = m_t <= 0 ? 0.7 : 0.7 + 0.07 * std::min(m_t / 7.7, 1.0);
    const double x = along * m_w;
    const double ground = ridgeProfile(1, along) * m_h;
    const double s = std::sin(5.2 * m_t);
    const double bob = std::abs(s) * 0.03 * p;
    const QPointF hip(x - 0.04 * p, ground - 0.47 * p - bob);
    const QPointF shoulder(x + 0.04 * p, ground - 0.82 * p - bob);
    const QColor ink = colour.color();

    // The feet swing in opposition about a point 0.04 p behind x: with s = 1 they are at +0.16 p
    // and -0.24 p, with s = 0 they meet. The knee is pushed forward from the middle of the leg to
    // bend it.
    for (const double footX : {x + p * (0.2 * s - 0.04), x + p * (-0.04 - 0.2 * s)}) {
        const QPointF knee(0.06 * p + (hip.x() + footX) / 2, (ground + hip.y()) / 2);
        QPainterPath leg(hip);
        leg.lineTo(knee);
        leg.lineTo(footX, ground);
        painter.strokePath(leg, roundPen(ink, 0.1 * p));
    }
    painter.setPen(roundPen(ink, 0.17 * p));
    painter.drawLine(hip, shoulder);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawRoundedRect(QRectF(shoulder.x() - 0.24 * p, shoulder.y() - 0.02 * p, 0.17 * p, 0.32 * p), 0.05 * p,
                            0.05 * p);
    painter.drawEllipse(QPointF(x + 0.1 * p, ground - 0.95 * p - bob), 0.085 * p, 0.085 * p);
    const QPointF hand(x + p * (0.2 + 0.05 * s), ground - 0.58 * p - bob);
    painter.setPen(roundPen(ink, 0.07 * p));
    painter.drawLine(shoulder, hand);
    painter.setPen(roundPen(ink, 0.03 * p));
    painter.drawLine(hand - QPointF(0, 0.05 * p), QPointF(hand.x() + 0.12 * p, ground));
}

// The long constant is ridgeProfile(2, 0.3) worked out beforehand, so a change to that profile or
// to the 0.3 needs a new value here.
Scene::Fire Scene::fire() const
{
    // On ridge 2's line at 0.3 of the width, a little lower so that it sits in the ground.
    return {0.3 * m_w, 0.7516021033131299 * m_h + 0.004 * m_h, 0.05 * m_h};
}

void Scene::drawCampfire(QPainter& painter) const
{
    const auto [x0, gy, f] = fire();
    // The fire catches between 1.2 and 2.2 s. flicker varies from 0.7 to 1 times ignite, so before
    // that the logs are drawn unlit.
    const double ignite = smoothstep(m_t - 1.2);
    const double flicker = (0.85 + 0.15 * std::sin(13.1 * m_t) * std::sin(7.7 * m_t + 1.2)) * ignite;

    painter.save();
    // Plus adds light to what is already painted. It is undone before the logs, whose dark brown
    // would otherwise only brighten the ground.
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    QRadialGradient glow(QPointF(x0, gy - 0.2 * f), 3.6 * f);
    glow.setStops(fadingStops({Rgb{255, 150, 70}.color(0.32 * flicker), Rgb{255, 110, 50}.color(0.1 * flicker)}));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(QRectF(x0 - 3.6 * f, gy - 1.12 * f, 7.2 * f, 2.24 * f));
    painter.restore();

    for (const double degrees : {-16.0, 14.0}) {
        painter.save();
        painter.translate(x0, gy - 0.06 * f);
        painter.rotate(degrees);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Rgb{34, 20, 16}.color());
        painter.drawRoundedRect(QRectF(-0.55 * f, -0.07 * f, 1.1 * f, 0.14 * f), 0.07 * f, 0.07 * f);
        painter.setBrush(Rgb{150, 60, 30}.color(0.35 * flicker));
        painter.drawRoundedRect(QRectF(-0.5 * f, -0.035 * f - 0.02 * f, 1.0 * f, 0.07 * f), 0.04 * f, 0.04 * f);
        painter.restore();
    }
    if (ignite > 0)
        drawFlames(painter, ignite);
}

void Scene::drawFlames(QPainter& painter, double ignite) const
{
    const auto [x0, gy, f] = fire();
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    painter.setOpacity(painter.opacity() * std::min(1.6 * ignite, 1.0));
    painter.setPen(Qt::NoPen);
    for (const Tongue& tongue : kTongues) {
        const double n = tongue.n;
        const double width = tongue.width * f;
        // Grows from 15 % of full height as the fire catches, and flickers between 0.78 and 1.1
        // times the table's value: tongue 2, once fully lit, stays between 0.975 f and 1.375 f.
        const double h = (0.15 + 0.85 * ignite)
            * ((0.5 * std::sin(2.1 * n + (n + 9) * m_t) * std::sin(4.3 * m_t + n) + 0.5) * 0.32 + 0.78)
            * tongue.height * f;
        const double sway = 0.09 * f * std::sin(1.7 * n + 3.1 * m_t) + 0.03 * f * std::sin(7.3 * m_t + n);
        const QPointF base(x0 + tongue.dx * f, gy - 0.08 * f);
        // The tip moves further than the curves' control points and the base not at all, so the
        // flame bends instead of sliding.
        const QPointF tip(base.x() + 1.6 * sway, base.y() - h);
        QPainterPath path(QPointF(base.x() - width / 2, base.y()));
        path.cubicTo(base.x() - 0.75 * width, base.y() - 0.45 * h, base.x() + sway - 0.15 * width,
                     base.y() - 0.75 * h, tip.x(), tip.y());
        path.cubicTo(base.x() + sway + 0.2 * width, base.y() - 0.7 * h, base.x() + 0.75 * width, base.y() - 0.4 * h,
                     base.x() + width / 2, base.y());
        path.closeSubpath();
        QLinearGradient gradient(base, tip);
        gradient.setStops(tongue.inner ? evenStops(std::vector<QColor>{Rgb{255, 246, 210}.color(0.95),
                                                                       Rgb{255, 190, 90}.color(0.7),
                                                                       Rgb{255, 120, 40}.color(0)})
                                       : evenStops(std::vector<QColor>{Rgb{255, 200, 110}.color(0.9),
                                                                       Rgb{250, 110, 40}.color(0.75),
                                                                       Rgb{200, 40, 20}.color(0)}));
        painter.fillPath(path, gradient);
    }
    for (int i = 0; i < 12; ++i) {
        double whole = 0;
        // Only the fractional part is kept, so a spark restarts each time its period ends: for i =
        // 3 that is 1.93 s, and at t = 1.93 p is 0.11. The restart is not seen because the opacity
        // falls to 0 as p nears 1.
        const double p = std::modf(0.37 * i + m_t / (0.21 * (i % 5) + 1.3), &whole);
        const QPointF centre(x0 + 0.22 * f * std::sin(6 * p + i) + 0.025 * f * (i - 6), gy - f * (2.4 * p + 0.4));
        const double radius = 0.028 * f * (1 - 0.6 * p);
        painter.setBrush(Rgb{255, 180, 90}.color(ignite * ignite * (1 - p) * 0.85));
        painter.drawEllipse(centre, radius, radius);
    }
    painter.restore();
}

} // namespace app::intro

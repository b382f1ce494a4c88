/*
 * Paints one frame from back to front, given only a time and a canvas size. The constructor works
 * out the dawn weight and the mark's progress once; draw() then calls the layers in an order that
 * matters, since each one covers what came before. The mark changes its place in that order when
 * it starts to move at 4.0 s. The static helpers repeat the timing from their own arguments, so
 * they work without a Scene.
 */
#include "app/intro/IntroScene.h"

#include "app/intro/IntroGradients.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdint>

namespace app::intro {

namespace {

constexpr std::array<Rgb, 5> kNightSky{{{6, 8, 24}, {12, 15, 40}, {22, 24, 58}, {36, 34, 76}, {52, 44, 90}}};
constexpr std::array<Rgb, 5> kDawnSky{{{34, 26, 72}, {70, 36, 92}, {122, 52, 96}, {186, 84, 84}, {232, 128, 76}}};

struct Cloud {
    double x, y, w, h;
};
constexpr std::array<Cloud, 3> kClouds{{{0.2, 0.44, 0.34, 0.035}, {0.72, 0.36, 0.42, 0.03}, {0.5, 0.53, 0.5, 0.025}}};

// Stays 0 until 2.2 s and is 1 from 3.9 s, with 0.5 at 3.05 s. The constructor and skyColours
// share it, so the sky and everything tinted by m_dawn turn together.
double dawnAt(double t) { return smoothstep((t - 2.2) / 1.7); }

/// The stars' generator: seeded the same way every frame, so the stars keep their places.
class StarSeed {
public:
    double next()
    {
        // Unsigned overflow wraps, which this recurrence relies on. Dropping 33 bits leaves 31,
        // and dividing by 2^31 gives a value from 0 up to but not including 1.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(m_state >> 33) / 2147483648.0;
    }

private:
    std::uint64_t m_state = 0x5eed;
};

void fillCircle(QPainter& painter, QPointF center, double radius, const QBrush& brush)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawEllipse(center, radius, radius);
}

} // namespace

// m_e is left unclamped because draw() tests its sign; m_eased is computed from it, so m_e must
// stay declared before m_eased in the class.
Scene::Scene(double t, QSizeF size)
    : m_t(t), m_w(size.width()), m_h(size.height()), m_dawn(dawnAt(t)), m_e((t - 4.0) / 1.1),
      m_eased(easeInOut(m_e))
{
}

const std::array<Rgb, 7>& Scene::palette()
{
    static constexpr std::array<Rgb, 7> colours{
        {{22, 18, 36}, {50, 28, 62}, {104, 40, 76}, {176, 66, 70}, {236, 124, 68}, {255, 190, 110}, {255, 242, 212}}};
    return colours;
}

double Scene::markSize(double height) { return std::min(0.24 * height, 200.0); }

std::vector<Rgb> Scene::skyColours(std::span<const Rgb> night, std::span<const Rgb> dawn, double t)
{
    const double k = dawnAt(t);
    std::vector<Rgb> colours;
    for (std::size_t i = 0; i < std::min(night.size(), dawn.size()); ++i)
        colours.push_back(night[i].toward(dawn[i], k));
    return colours;
}

Scene::Sun Scene::sunPath(double t, double width, double height)
{
    // Uses the same 4.0 s start and 1.1 s length as the constructor's m_e; the two must change
    // together. On a canvas 800 high the centre rises from 672 to 368 by 3.9 s, then moves to 320
    // while the size goes from 272 to 192.
    const double eased = easeInOut((t - 4.0) / 1.1);
    const double rise = easeOut((t - 2.3) / 1.6);
    const double y0 = (0.84 - 0.38 * rise) * height;
    return {0.63 * width + (0.5 * width - 0.63 * width) * eased, y0 + (0.4 * height - y0) * eased,
            0.34 * height + (markSize(height) - 0.34 * height) * eased};
}

void Scene::draw(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double shown = smoothstep(m_t / 0.8);
    // Once the sky is drawn opaque, it covers the ground entirely.
    if (painter.opacity() * shown < 1)
        painter.fillRect(QRectF(0, 0, m_w, m_h), kGround.color());
    painter.setOpacity(painter.opacity() * shown);
    drawSky(painter);
    drawStars(painter);
    drawMoon(painter);
    drawClouds(painter);
    drawSunGlow(painter);
    // Until it starts to move, the rising sun stands behind the birds and the ridges.
    if (m_e <= 0)
        drawMark(painter);
    drawBirds(painter);
    drawRidges(painter);
    // The veil's opacity reaches 0.62. It comes before the moving mark, which therefore keeps its
    // full brightness.
    painter.fillRect(QRectF(0, 0, m_w, m_h), kGround.color(0.62 * m_eased));
    if (m_e > 0)
        drawMark(painter);
    painter.restore();
}

void Scene::drawSky(QPainter& painter) const
{
    QLinearGradient sky(0, 0, 0, 0.64 * m_h + 0.04 * m_h);
    sky.setStops(evenStops(skyColours(kNightSky, kDawnSky, m_t)));
    painter.fillRect(QRectF(0, 0, m_w, m_h), sky);
}

void Scene::drawStars(QPainter& painter) const
{
    const double shown = (1 - smoothstep((m_dawn - 0.1) / 0.6)) * smoothstep(m_t - 0.25);
    if (shown <= 0)
        return;
    // Each star takes six numbers in a fixed order, so adding, removing or reordering a draw moves
    // the stars.
    StarSeed seed;
    for (int star = 0; star < 90; ++star) {
        const double x = seed.next() * m_w;
        const double y = 0.64 * m_h * seed.next() * 0.8;
        const double r = 0.9 * seed.next() + 0.4;
        const double speed = 2.5 * seed.next() + 1.5;
        const double phase = 6.28 * seed.next();
        const double warmth = 0.5 * seed.next();
        const double twinkle = 0.45 * std::sin(speed * m_t + phase);
        const Rgb colour{206 + 49 * warmth, 214 + 12 * warmth, 238 - 42 * warmth};
        // twinkle lies within ±0.45, so a runs from 0.085 to 0.85 of shown and no star goes out
        // completely while it twinkles.
        const double a = shown * (twinkle + 0.55) * 0.85;
        if (star < 9) {
            QRadialGradient glow(QPointF(x, y), 6 * r);
            glow.setStops(fadingStops({colour.color(0.35 * a)}));
            fillCircle(painter, {x, y}, 6 * r, glow);
        }
        fillCircle(painter, {x, y}, r, colour.color(a));
    }
}

void Scene::drawMoon(QPainter& painter) const
{
    const double shown = smoothstep((m_t - 0.6) / 0.9) * (1 - smoothstep(m_t - 2.9));
    if (shown <= 0)
        return;
    const double p = easeOut((m_t - 1.8) / 2.4);
    const double r = 0.05 * m_h;
    const QPointF center((0.22 - 0.08 * p) * m_w, (0.19 + 0.36 * p) * m_h);
    const Rgb light{206, 214, 238};
    QRadialGradient halo(center, 6 * r);
    // Starts the halo at 0.9 of the moon's radius, just inside the disc's edge, so no gap shows
    // between them.
    halo.setStops(ringStops(0.9 / 6, {light.color(0.24 * shown), light.color(0.06 * shown)}));
    fillCircle(painter, center, 6 * r, halo);

    QRadialGradient disc(center - QPointF(0.3 * r, 0.3 * r), r);
    disc.setStops(ringStops(0.1, {Rgb{244, 244, 236}.color(shown), Rgb{196, 200, 210}.color(shown)}, false));
    fillCircle(painter, center, r, disc);

    struct Crater {
        double a, b, s;
    };
    // No pen is set here: the craters rely on the NoPen that fillCircle left behind.
    painter.setBrush(Rgb{160, 164, 178}.color(0.35 * shown));
    for (const Crater c : {Crater{-0.52, -0.42, 0.44}, Crater{0.09, -0.06, 0.32}, Crater{-0.17, 0.23, 0.24},
                           Crater{0.2, -0.45, 0.2}})
        painter.drawEllipse(QRectF(center.x() + c.a * r, center.y() + c.b * r, c.s * r, c.s * r));
}

void Scene::drawClouds(QPainter& painter) const
{
    painter.save();
    painter.setOpacity(painter.opacity() * smoothstep(m_t - 0.8));
    const double k = m_dawn;
    const Rgb dark{30 + 78 * k, 34 + 18 * k, 70 + 28 * k};
    const Rgb light{46 + 209 * k, 50 + 118 * k, 92 + 24 * k};
    const double inner = 0.34 + 0.18 * k;
    const double middle = 0.12 + 0.08 * k;
    const double drift = m_t * m_w * 0.006;
    for (std::size_t c = 0; c < kClouds.size(); ++c) {
        const Cloud& cloud = kClouds[c];
        const double cx = cloud.x * m_w + (c == 1 ? -drift : drift);
        const double cw = cloud.w * m_w;
        const double ch = cloud.h * m_h;
        for (int j = 0; j < 5; ++j) {
            const bool odd = j % 2 == 1;
            // Five puffs run from u = -0.375 to 0.375, the middle one largest; the odd ones are
            // lighter and sit lower.
            const double u = (0.25 * j - 0.5) * 0.75;
            const double rx = cw * (0.42 - 0.3 * std::abs(u));
            const double ry = ch * (1.2 - 0.6 * std::abs(u));
            const Rgb colour = dark.toward(light, odd ? 1.0 : 0.35);
            painter.save();
            painter.translate(cx + cw * u, cloud.y * m_h + ch * (odd ? 0.15 : -0.2));
            // Squashes the round gradient into an ellipse of rx by ry, since a radial gradient has
            // a single radius.
            painter.scale(1, ry / rx);
            QRadialGradient puff(QPointF(0, 0), rx);
            puff.setStops(fadingStops({colour.color(inner), colour.color(middle)}));
            fillCircle(painter, {0, 0}, rx, puff);
            painter.restore();
        }
    }
    painter.restore();
}

void Scene::drawSunGlow(QPainter& painter) const
{
    // Fades in with the dawn and sinks to 40 % as m_eased reaches 1 and the mark settles.
    const double glow = m_dawn * (1 - 0.6 * m_eased);
    if (glow <= 0)
        return;
    const Sun sun = sunPath(m_t, m_w, m_h);
    const QPointF center(sun.x, sun.y + 0.12 * sun.r);
    QRadialGradient gradient(center, 1.5 * sun.r);
    gradient.setStops(fadingStops(
        {palette()[5].color(0.34 * glow), palette()[4].color(0.16 * glow), palette()[3].color(0.05 * glow)}));
    fillCircle(painter, center, 1.5 * sun.r, gradient);
}

} // namespace app::intro

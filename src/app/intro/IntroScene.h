#pragma once

#include "app/intro/IntroCurves.h"

#include <QSizeF>

#include <array>
#include <span>
#include <vector>

class QPainter;
class QPainterPath;

namespace app::intro {

/// One frame of the launch intro's landscape: a night sky with stars, a setting moon and drifting
/// clouds turns to dawn over three ridges with a hiker and a campfire; the rising sun moves to the
/// centre and becomes the application's mark (seven rounded squares) above a darkening veil.
///
/// Stateless: every value follows from the intro time `t` (seconds) and the canvas size, so the
/// same t always gives the same picture and frames may be dropped or repeated. Draws in points,
/// y downwards, into any painter. Any thread, one painter per thread.
class Scene {
public:
    Scene(double t, QSizeF size);

    void draw(QPainter& painter) const;

    /// The sun's centre and size (the mark's outer side once it has become the mark).
    struct Sun {
        double x = 0, y = 0, r = 0;
    };
    static Sun sunPath(double t, double width, double height);
    /// `night` blended toward `dawn` by the dawn weight at `t`, element by element; as many
    /// colours as the shorter list.
    static std::vector<Rgb> skyColours(std::span<const Rgb> night, std::span<const Rgb> dawn, double t);
    /// The final size of the mark for a canvas `height` high: 0.24 of it, at most 200 points.
    static double markSize(double height);
    /// The mark's colours, outermost first; the last is also the intro's text colour.
    static const std::array<Rgb, 7>& palette();

private:
    void drawSky(QPainter& painter) const;
    void drawStars(QPainter& painter) const;
    void drawMoon(QPainter& painter) const;
    void drawClouds(QPainter& painter) const;
    void drawSunGlow(QPainter& painter) const;
    void drawMark(QPainter& painter) const;
    void drawBirds(QPainter& painter) const;
    void drawRidges(QPainter& painter) const;
    void drawRidge(QPainter& painter, int index) const;
    void drawHiker(QPainter& painter, const Rgb& colour) const;
    /// Where the campfire burns: its centre x, its ground line y and its unit size.
    struct Fire {
        double x, groundY, unit;
    };
    Fire fire() const;
    void drawCampfire(QPainter& painter) const;
    void drawFlames(QPainter& painter, double ignite) const;

    double m_t;
    double m_w;
    double m_h;
    double m_dawn;  ///< k: night 0 … dawn 1
    double m_e;     ///< the mark's progress, not clamped
    double m_eased; ///< E: easeInOut(e)
};

} // namespace app::intro

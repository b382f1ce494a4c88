#pragma once

#include "app/intro/IntroCurves.h"

#include <QGradient>

#include <initializer_list>
#include <vector>

namespace app::intro {

/// Stops spread evenly from 0 to 1, as a gradient of a plain list of colours is.
inline QGradientStops evenStops(const std::vector<QColor>& colours)
{
    QGradientStops stops;
    const double last = colours.size() > 1 ? double(colours.size() - 1) : 1.0;
    for (std::size_t i = 0; i < colours.size(); ++i)
        stops.append({i / last, colours[i]});
    return stops;
}

inline QGradientStops evenStops(const std::vector<Rgb>& colours)
{
    std::vector<QColor> opaque;
    for (const Rgb& colour : colours)
        opaque.push_back(colour.color());
    return evenStops(opaque);
}

/// `colours` spread from `start` (a fraction of the radius, filled solid inside) to the rim, then,
/// when `fade`, to clear. Clear is the last colour at no opacity, so edges never darken.
inline QGradientStops ringStops(double start, std::initializer_list<QColor> colours, bool fade = true)
{
    std::vector<QColor> all(colours);
    if (fade) {
        QColor clear = all.back();
        clear.setAlphaF(0);
        all.push_back(clear);
    }
    QGradientStops stops;
    if (start > 0)
        stops.append({0.0, all.front()});
    const double span = 1 - start;
    const double last = all.size() > 1 ? double(all.size() - 1) : 1.0;
    for (std::size_t i = 0; i < all.size(); ++i)
        stops.append({start + span * (i / last), all[i]});
    return stops;
}

/// `colours` and then clear, spread evenly over the whole radius.
inline QGradientStops fadingStops(std::initializer_list<QColor> colours) { return ringStops(0, colours); }

} // namespace app::intro

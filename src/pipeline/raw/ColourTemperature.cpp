#include "pipeline/raw/ColourTemperature.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pipeline {

namespace {

// Robertson's table of isotherms: reciprocal temperature (mireds), the black-body point in
// CIE 1960 (u, v), and the isotherm's slope dv/du there.
struct Isotherm {
    double mired, u, v, slope;
};

constexpr std::array<Isotherm, 31> kIsotherms{{
    {0, 0.18006, 0.26352, -0.24341},   {10, 0.18066, 0.26589, -0.25479},
    {20, 0.18133, 0.26846, -0.26876},  {30, 0.18208, 0.27119, -0.28539},
    {40, 0.18293, 0.27407, -0.30470},  {50, 0.18388, 0.27709, -0.32675},
    {60, 0.18494, 0.28021, -0.35156},  {70, 0.18611, 0.28342, -0.37915},
    {80, 0.18740, 0.28668, -0.40955},  {90, 0.18880, 0.28997, -0.44278},
    {100, 0.19032, 0.29326, -0.47888}, {125, 0.19462, 0.30141, -0.58204},
    {150, 0.19962, 0.30921, -0.70471}, {175, 0.20525, 0.31647, -0.84901},
    {200, 0.21142, 0.32312, -1.0182},  {225, 0.21807, 0.32909, -1.2168},
    {250, 0.22511, 0.33439, -1.4512},  {275, 0.23247, 0.33904, -1.7298},
    {300, 0.24010, 0.34308, -2.0637},  {325, 0.24792, 0.34655, -2.4681},
    {350, 0.25591, 0.34951, -2.9641},  {375, 0.26400, 0.35200, -3.5814},
    {400, 0.27218, 0.35407, -4.3633},  {425, 0.28039, 0.35577, -5.3762},
    {450, 0.28863, 0.35714, -6.7262},  {475, 0.29685, 0.35823, -8.5955},
    {500, 0.30505, 0.35907, -11.324},  {525, 0.31320, 0.35968, -15.628},
    {550, 0.32129, 0.36011, -23.325},  {575, 0.32931, 0.36038, -40.770},
    {600, 0.33724, 0.36051, -116.45},
}};

// Tint units per unit of uv distance along the isotherm; the sign makes green lights positive.
constexpr double kTintScale = -3000.0;

struct Uv {
    double u = 0, v = 0;
};

/// The unit vector along an isotherm, pointing towards larger u (below the locus: magenta).
Uv isothermDirection(const Isotherm& iso)
{
    const double length = std::sqrt(1.0 + iso.slope * iso.slope);
    return {1.0 / length, iso.slope / length};
}

/// Signed distance of uv from an isotherm line: positive on its warmer (higher mired) side.
double distanceFromIsotherm(Uv p, const Isotherm& iso)
{
    const Uv d = isothermDirection(iso);
    return -(p.u - iso.u) * d.v + (p.v - iso.v) * d.u;
}

Uv uvOf(Chromaticity xy)
{
    const double denominator = 1.5 - xy.x + 6.0 * xy.y;
    return {2.0 * xy.x / denominator, 3.0 * xy.y / denominator};
}

Chromaticity xyOf(Uv uv)
{
    const double denominator = uv.u - 4.0 * uv.v + 2.0;
    return {1.5 * uv.u / denominator, uv.v / denominator};
}

/// Point and direction between isotherms i − 1 and i, `weight` being the share of i − 1.
struct LocusPoint {
    double mired;
    Uv point;
    Uv direction;
};

LocusPoint interpolate(std::size_t i, double weight)
{
    const Isotherm& a = kIsotherms[i - 1];
    const Isotherm& b = kIsotherms[i];
    const Uv da = isothermDirection(a);
    const Uv db = isothermDirection(b);
    Uv direction{da.u * weight + db.u * (1 - weight), da.v * weight + db.v * (1 - weight)};
    const double length = std::hypot(direction.u, direction.v);
    direction = {direction.u / length, direction.v / length};
    return {a.mired * weight + b.mired * (1 - weight),
            {a.u * weight + b.u * (1 - weight), a.v * weight + b.v * (1 - weight)}, direction};
}

} // namespace

TemperatureTint temperatureTintOf(Chromaticity xy)
{
    const Uv p = uvOf(xy);
    // Walk the isotherms from hot to cold until the point lies on the cold side of one; it then
    // lies between that isotherm and the previous one (or beyond the table's last).
    const std::size_t last = kIsotherms.size() - 1;
    double previousDistance = distanceFromIsotherm(p, kIsotherms[0]);
    std::size_t i = 1;
    double distance = distanceFromIsotherm(p, kIsotherms[i]);
    while (distance > 0 && i < last) {
        previousDistance = distance;
        distance = distanceFromIsotherm(p, kIsotherms[++i]);
    }
    const double span = previousDistance - distance;
    const double weight = span > 0 ? std::clamp(-distance / span, 0.0, 1.0) : 0.0;
    const LocusPoint locus = interpolate(i, weight);
    const double offset = (p.u - locus.point.u) * locus.direction.u
        + (p.v - locus.point.v) * locus.direction.v;
    const double kelvin = locus.mired > 0 ? 1.0e6 / locus.mired : 1.0e9;
    return {kelvin, offset * kTintScale};
}

Chromaticity chromaticityOf(TemperatureTint light)
{
    const double mired = std::clamp(1.0e6 / std::max(light.kelvin, 1.0), kIsotherms.front().mired,
                                    kIsotherms.back().mired);
    std::size_t i = 1;
    while (i + 1 < kIsotherms.size() && kIsotherms[i].mired < mired)
        ++i;
    const double weight = (kIsotherms[i].mired - mired) / (kIsotherms[i].mired - kIsotherms[i - 1].mired);
    const LocusPoint locus = interpolate(i, weight);
    const double offset = light.tint / kTintScale;
    return xyOf({locus.point.u + offset * locus.direction.u, locus.point.v + offset * locus.direction.v});
}

} // namespace pipeline

#include "pipeline/masks/detail/DabPath.h"

#include <cmath>
#include <optional>
#include <utility>

namespace pipeline::detail {
namespace {

// Up to this many dabs a segment's remainder is found by adding the spacing dab by dab, as the
// dabs themselves are placed, so that it carries into the next segment to the last bit; past
// it, by one multiplication (a segment that long is a straight line drawn in one go, or a
// hostile recipe).
constexpr double kDabsAddedOneByOne = 256;

/// The box within which a dab's centre can touch the raster: a dab reaches `radius` pixels
/// around its centre, and its pixel range is rounded outwards.
struct Reach {
    double x0, y0, x1, y1;

    static Reach of(const DabSpacing& g)
    {
        return {-g.radius - 1, -g.radius - 1, g.width + g.radius, g.height + g.radius};
    }

    bool contains(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

/// The part [u0, u1] of a + d·u, u in [0, 1], inside the reach (Liang and Barsky's clipping).
std::optional<std::pair<double, double>> clippedSpan(const Reach& reach, double ax, double ay, double dx, double dy)
{
    double u0 = 0;
    double u1 = 1;
    const auto clipTo = [&](double delta, double distanceInside) {
        // distanceInside: how far the segment's start lies inside this edge, in units of delta.
        if (delta == 0)
            return distanceInside >= 0;
        const double u = distanceInside / -delta;
        if (delta < 0)
            u1 = std::min(u1, u);
        else
            u0 = std::max(u0, u);
        return u0 <= u1;
    };
    // Edges in turn: left, right, bottom, top.
    if (!clipTo(dx, ax - reach.x0) || !clipTo(-dx, reach.x1 - ax) || !clipTo(dy, ay - reach.y0)
        || !clipTo(-dy, reach.y1 - ay)) {
        return std::nullopt;
    }
    return std::pair{u0, u1};
}

/// The walk's distance to the first dab of the next segment, after the dabs at `first`,
/// `first` + spacing, … up to `length` on this one.
double carriedDistance(double first, double length, double spacing)
{
    const double dabs = std::floor((length - first) / spacing) + 1;
    if (dabs <= kDabsAddedOneByOne) {
        double next = first;
        while (next <= length)
            next += spacing;
        return next - length;
    }
    const double next = first + dabs * spacing - length;
    return next > 0 ? next : next + spacing;
}

void appendSegment(const Reach& reach, double spacing, double ax, double ay, double dx, double dy, double length,
                   double first, std::vector<DabRun>& runs)
{
    const auto span = clippedSpan(reach, ax, ay, dx, dy);
    if (!span)
        return;
    const double enter = span->first * length;
    const double leave = std::min(span->second * length, length);
    double from = first;
    if (from < enter)
        from += std::ceil((enter - from) / spacing) * spacing;
    if (from > leave)
        return;
    const auto count = static_cast<std::size_t>(std::floor((leave - from) / spacing)) + 1;
    runs.push_back(DabRun{ax, ay, dx, dy, length, from, leave, count});
}

} // namespace

void walkStroke(const core::BrushStroke& stroke, const DabSpacing& geometry, StrokeWalk& walk,
                std::vector<DabRun>& runs)
{
    const Reach reach = Reach::of(geometry);
    const double s = geometry.pixelsPerUnit;
    const auto& p = stroke.points;
    if (!walk.started) {
        if (reach.contains(p[0] * s, p[1] * s))
            runs.push_back(DabRun{p[0] * s, p[1] * s, 0, 0, 1, 0, 0, 1});
        walk = StrokeWalk{0, geometry.spacing, true};
    }
    for (std::size_t i = walk.segment + 1; i < p.size() / 2; ++i) {
        const double ax = p[2 * (i - 1)] * s;
        const double ay = p[2 * (i - 1) + 1] * s;
        const double dx = p[2 * i] * s - ax;
        const double dy = p[2 * i + 1] * s - ay;
        const double length = std::hypot(dx, dy);
        // A zero-length segment draws nothing and leaves the distance to the next dab as it is.
        if (walk.next <= length) {
            appendSegment(reach, geometry.spacing, ax, ay, dx, dy, length, walk.next, runs);
            walk.next = carriedDistance(walk.next, length, geometry.spacing);
        } else {
            walk.next -= length;
        }
        walk.segment = i;
    }
}

} // namespace pipeline::detail

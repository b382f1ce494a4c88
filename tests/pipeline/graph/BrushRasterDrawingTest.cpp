// The brush raster's drawing against a dab-by-dab reference: every dab of every stroke stamped
// in turn from the first point, as the walk places them. Long, wide or far-reaching strokes are
// drawn other ways; these tests hold them to the reference.

#include "GraphTestSupport.h"

#include "pipeline/masks/BrushRaster.h"
#include "pipeline/masks/detail/DabStamp.h"
#include "pipeline/masks/detail/NearestDabField.h"
#include "pipeline/masks/detail/SeedLattice.h"

#include <algorithm>
#include <cmath>
#include <random>

using namespace pipeline;
using core::BrushStroke;
using core::MaskComponent;
using pipeline::detail::DabCentre;
using pipeline::detail::DabProfile;
using pipeline::detail::LayerView;

namespace {

using Bytes = std::vector<std::uint8_t>;

/// One dab into `layer` (storage order), written out from the rules rather than shared code.
void referenceDab(Bytes& layer, int w, int h, double cx, double cy, double r, double inner)
{
    const double soft = std::max(r - inner, 1.0);
    const double core = std::max(r - soft, 0.0);
    for (int y = std::max(int(std::floor(cy - r)), 0); y <= std::min(h - 1, int(std::ceil(cy + r))); ++y) {
        for (int x = std::max(int(std::floor(cx - r)), 0); x <= std::min(w - 1, int(std::ceil(cx + r))); ++x) {
            const double dx = x + 0.5 - cx;
            const double dy = y + 0.5 - cy;
            const double d2 = dx * dx + dy * dy;
            if (!(d2 < r * r))
                continue;
            std::uint8_t value = 255;
            if (d2 > core * core) {
                const double t = (std::sqrt(d2) - core) / soft;
                value = std::uint8_t(std::trunc((1 - t * t * (3 - 2 * t)) * 255 + 0.5));
            }
            std::uint8_t& stored = layer[std::size_t(h - 1 - y) * w + x];
            stored = std::max(stored, value);
        }
    }
}

void referenceComposite(const Bytes& layer, Bytes& target, double flow, bool erase)
{
    const auto f = unsigned(std::lround(flow / 100.0 * 255.0));
    for (std::size_t i = 0; i < target.size(); ++i) {
        const unsigned a = layer[i] * f;
        if (a < 255)
            continue;
        const unsigned k = a / 255;
        target[i] = std::uint8_t(erase ? target[i] * (255 - k) / 255 : target[i] + (255 - target[i]) * k / 255);
    }
}

Bytes referenceRaster(const std::vector<BrushStroke>& strokes, int w, int h)
{
    Bytes base(std::size_t(w) * h, 0);
    Bytes out = base;
    const double s = std::max(w, h);
    for (std::size_t index = 0; index < strokes.size(); ++index) {
        const BrushStroke& stroke = strokes[index];
        const double r = std::max(stroke.radius * s, 0.5);
        const double spacing = std::max(0.25 * r, 0.5);
        const double inner = r * (1 - stroke.feather / 100);
        Bytes layer(base.size(), 0);
        const auto& p = stroke.points;
        referenceDab(layer, w, h, p[0] * s, p[1] * s, r, inner);
        double next = spacing;
        for (std::size_t i = 1; i < p.size() / 2; ++i) {
            const double ax = p[2 * i - 2] * s, ay = p[2 * i - 1] * s;
            const double dx = p[2 * i] * s - ax, dy = p[2 * i + 1] * s - ay;
            const double length = std::hypot(dx, dy);
            for (; next <= length; next += spacing)
                referenceDab(layer, w, h, ax + dx * next / length, ay + dy * next / length, r, inner);
            next -= length;
        }
        if (index + 1 == strokes.size()) {
            out = base;
            referenceComposite(layer, out, stroke.flow, stroke.erase);
        } else {
            referenceComposite(layer, base, stroke.flow, stroke.erase);
        }
    }
    return out;
}

/// The coverage image's bytes in storage order (top row first).
Bytes rasterBytes(const Image& image)
{
    const int w = int(image.extent().width);
    const int h = int(image.extent().height);
    const auto pixels = graph_test::render(image);
    Bytes bytes(pixels.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            bytes[std::size_t(h - 1 - y) * w + x] = std::uint8_t(std::lround(pixels[std::size_t(y) * w + x].r * 255));
    }
    return bytes;
}

int largestDifference(const Bytes& a, const Bytes& b)
{
    int largest = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    return largest;
}

using graph_test::brush;

std::vector<double> scribble(int passes, int pointsPerPass, double x0, double x1, double y, double wave)
{
    std::vector<double> points;
    for (int i = 0; i <= passes * pointsPerPass; ++i) {
        const double t = double(i) / pointsPerPass;
        const double along = std::fmod(t, 2.0);
        points.push_back(x0 + (x1 - x0) * (along < 1 ? along : 2 - along));
        points.push_back(y + wave * std::sin(t * 5.3));
    }
    return points;
}

std::vector<double> zigzag(int count, double x0, double y0, double x1, double y1)
{
    std::vector<double> points;
    for (int i = 0; i < count; ++i) {
        points.push_back(i % 2 ? x1 : x0);
        points.push_back(i % 2 ? y1 : y0);
    }
    return points;
}

} // namespace

TEST(BrushRasterDrawing, OrdinaryAndWideStrokesMatchTheDabByDabReference)
{
    // Small dabs are stamped; wide, long or hard ones drawn from their nearest centres; strokes
    // leaving the frame are walked only where they can touch it. All must give the same bytes.
    constexpr int w = 1024, h = 683;
    constexpr double top = double(h) / w;
    struct Case {
        const char* name;
        std::vector<BrushStroke> strokes;
    };
    const Case cases[] = {
        {"small soft brush", {{scribble(1, 40, 0.1, 0.9, 0.3, 0.1), 0.02, 50, 100, false}}},
        {"wide feathered scribble", {{scribble(5, 30, 0.1, 0.9, 0.35, 0.2), 0.1, 70, 100, false}}},
        {"hard wide brush leaving the frame", {{{-0.5, 0.3, 1.6, 0.4, -1.0, 0.1, 0.5, 0.9}, 0.15, 0, 100, false}}},
        {"flow and an eraser over a finished stroke",
         {{scribble(2, 20, 0.2, 0.8, 0.3, 0.05), 0.05, 30, 60, false}, {{0.5, -0.2, 0.5, 0.9}, 0.03, 100, 100, true}}},
        {"smallest radius", {{{0.1, 0.1, 0.9, 0.6, 0.3, 0.05}, 0.0005, 0, 100, false}}},
        {"radius one between the corners", {{zigzag(10, 0, 0, 1, top), 1, 50, 100, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrushRaster cache;
        const Bytes drawn = rasterBytes(cache.rasterize(brush(c.strokes), w, h));
        const Bytes expected = referenceRaster(c.strokes, w, h);
        ASSERT_EQ(drawn.size(), expected.size());
        EXPECT_EQ(std::mismatch(drawn.begin(), drawn.end(), expected.begin()).first - drawn.begin(),
                  drawn.end() - drawn.begin())
            << "first differing byte; largest difference " << largestDifference(drawn, expected);
    }
}

TEST(BrushRasterDrawing, ThousandsOfWideDabsStillMatchTheReference)
{
    // 2000 corner-to-corner segments at radius 1: far too many dabs to stamp, few enough to
    // place every centre.
    constexpr int w = 64, h = 43;
    const std::vector<BrushStroke> strokes{{zigzag(2000, 0, 0, 1, double(h) / w), 1, 50, 100, false}};
    BrushRaster cache;
    EXPECT_EQ(rasterBytes(cache.rasterize(brush(strokes), w, h)), referenceRaster(strokes, w, h));
}

TEST(BrushRasterDrawing, HostileZigzagFarBeyondTheFrameStaysCloseToTheReference)
{
    // 11 000 segments between the outermost points a recipe may hold, at radius 1: past the
    // budget for placing every dab, so drawn through the lattice, a small part of a pixel off.
    constexpr int w = 32, h = 21;
    const std::vector<BrushStroke> strokes{{zigzag(11000, -4, -4, 5, 5), 1, 100, 100, false}};
    BrushRaster cache;
    const Bytes drawn = rasterBytes(cache.rasterize(brush(strokes), w, h));
    const Bytes expected = referenceRaster(strokes, w, h);
    EXPECT_LE(largestDifference(drawn, expected), 5);
    EXPECT_GT(*std::max_element(expected.begin(), expected.end()), 200) << "the case paints";
}

TEST(BrushRasterDrawing, NearestCentreFieldEqualsStampingEachDab)
{
    // Random centres, some far outside, some repeated or sharing a column, over a small layer.
    constexpr int w = 97, h = 61;
    struct Case {
        const char* name;
        double radius, inner;
    };
    for (const Case& c : {Case{"half a pixel", 0.5, 0.5}, Case{"hard", 3.7, 3.7}, Case{"half soft", 12.3, 6.1},
                          Case{"all soft", 40, 0}, Case{"wider than the layer", 150, 75}}) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(7);
        std::uniform_real_distribution<double> xs(-60, w + 60), ys(-60, h + 60);
        std::vector<DabCentre> centres;
        for (int i = 0; i < 300; ++i)
            centres.push_back({xs(random), ys(random)});
        centres.push_back(centres[5]);
        centres.push_back({centres[9].x, centres[9].y + 2.25});
        const DabProfile profile = DabProfile::of(c.radius, c.inner);

        Bytes stamped(std::size_t(w) * h, 0), field = stamped;
        std::optional<detail::DirtyRect> stampedDirty;
        for (const DabCentre& centre : centres) {
            if (const auto touched = detail::stampDab({stamped.data(), w, h}, profile, centre.x, centre.y))
                detail::unite(stampedDirty, *touched);
        }
        const auto fieldDirty = detail::drawNearestDabs({field.data(), w, h}, profile, centres);
        EXPECT_EQ(field, stamped) << "largest difference " << largestDifference(field, stamped);
        ASSERT_EQ(fieldDirty.has_value(), stampedDirty.has_value());
        EXPECT_EQ(std::tie(fieldDirty->x0, fieldDirty->y0, fieldDirty->x1, fieldDirty->y1),
                  std::tie(stampedDirty->x0, stampedDirty->y0, stampedDirty->x1, stampedDirty->y1));
    }
}

TEST(BrushRasterDrawing, ShadingARowGivesEachDistanceItsDabValue)
{
    // Distances across each profile's core, ring and edge, the edges exactly and a hair either
    // side; below a pixel of radius the one-pixel-wide ring reaches past the radius.
    struct Case {
        const char* name;
        double radius, inner;
    };
    for (const Case& c : {Case{"half a pixel", 0.5, 0.5}, Case{"under a pixel, soft", 0.8, 0}, Case{"hard", 3.7, 3.7},
                          Case{"half soft", 12.3, 6.1}, Case{"all soft", 40, 0}}) {
        SCOPED_TRACE(c.name);
        const DabProfile profile = DabProfile::of(c.radius, c.inner);
        std::vector<double> distances2;
        for (double d = 0; d < c.radius + 2; d += 0.01)
            distances2.push_back(d * d);
        for (const double edge : {profile.core2, profile.radius2}) {
            for (const double near : {std::nextafter(edge, 0.0), edge, std::nextafter(edge, 1e9)})
                distances2.push_back(near);
        }
        Bytes expected(distances2.size(), 0);
        for (std::size_t i = 0; i < distances2.size(); ++i)
            expected[i] = profile.reaches(distances2[i]) ? profile.value(distances2[i]) : 0;

        Bytes exact(distances2.size(), 0);
        detail::shadeRow(profile, distances2.data(), 1.0, exact.data(), exact.size());
        EXPECT_EQ(exact, expected) << "largest difference " << largestDifference(exact, expected);

        // Floats, with the scale a lattice cell brings: a unit off at most, away from the edges.
        std::vector<float> quarters;
        for (const double d2 : distances2)
            quarters.push_back(static_cast<float>(d2 / 4));
        Bytes rounded(distances2.size(), 0);
        detail::shadeRow(profile, quarters.data(), 4.0f, rounded.data(), rounded.size());
        for (std::size_t i = 0; i < distances2.size(); ++i) {
            if (std::abs(distances2[i] - profile.radius2) > 1e-4) {
                EXPECT_LE(std::abs(int(rounded[i]) - int(expected[i])), 1) << "at squared distance " << distances2[i];
            }
        }
    }
}

TEST(BrushRasterDrawing, LatticeOfOnePixelDrawsPointsOnPixelCentresAsStampingDoes)
{
    // At a one-pixel cell the lattice passes through the pixel centres: a point on one stays
    // where it is and every distance is whole, so the lattice must give the stamped bytes.
    // Scattered points, some far outside, and a dense bent path whose columns hide one another.
    constexpr int w = 97, h = 61;
    struct Case {
        const char* name;
        double radius, inner;
    };
    for (const Case& c : {Case{"half a pixel", 0.5, 0.5}, Case{"hard", 3.7, 3.7}, Case{"half soft", 12.3, 6.1},
                          Case{"all soft", 40, 0}, Case{"wider than the layer", 150, 75}}) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(11);
        std::uniform_int_distribution<int> xs(-60, w + 60), ys(-60, h + 60);
        std::vector<DabCentre> centres;
        for (int i = 0; i < 300; ++i)
            centres.push_back({xs(random) + 0.5, ys(random) + 0.5});
        for (int t = 0; t < 400; ++t)
            centres.push_back({std::floor(10 + 0.2 * t) + 0.5, std::floor(30 + 20 * std::sin(t * 0.05)) + 0.5});
        const DabProfile profile = DabProfile::of(c.radius, c.inner);

        Bytes stamped(std::size_t(w) * h, 0), latticed = stamped;
        detail::SeedLattice lattice({latticed.data(), w, h}, profile.radius, 1);
        for (const DabCentre& centre : centres) {
            detail::stampDab({stamped.data(), w, h}, profile, centre.x, centre.y);
            lattice.addLine(centre.x, centre.y, 0, 0, 1);
        }
        EXPECT_TRUE(lattice.draw({latticed.data(), w, h}, profile).has_value());
        EXPECT_EQ(latticed, stamped) << "largest difference " << largestDifference(latticed, stamped);
    }
}

TEST(BrushRasterDrawing, LatticeMovesDabsBySmallPartOfAPixel)
{
    // Dense soft dabs along a bent path: snapped to half-pixel cells, a value moves by at most
    // the profile's slope (255 × 1.5 / 20 a pixel) times the snap (√2 / 4 of a pixel).
    constexpr int w = 80, h = 50;
    const DabProfile profile = DabProfile::of(20, 0);
    Bytes stamped(std::size_t(w) * h, 0), latticed = stamped;
    detail::SeedLattice lattice({latticed.data(), w, h}, profile.radius, 0.5);
    for (double t = 0; t <= 120; t += 0.37) {
        const double x = t < 60 ? -10 + t : 50 + (t - 60) * 0.3;
        const double y = t < 60 ? 5 + 0.5 * t : 35 - (t - 60) * 0.9;
        detail::stampDab({stamped.data(), w, h}, profile, x, y);
        lattice.addLine(x, y, 0, 0, 1);
    }
    EXPECT_TRUE(lattice.draw({latticed.data(), w, h}, profile).has_value());
    EXPECT_LE(largestDifference(latticed, stamped), 7);
}

// Writes a Bayer DNG: make_test_dng OUTPUT [WIDTH HEIGHT [textured]].
// The default scene is smooth colour; "textured" adds what makes a photo hard to compress (fine
// repeating detail, hard-edged patches and sensor-like noise), for the encoders' benches.
#include "support/DngWriter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Deterministic noise in −1…1 per photosite, so that every run writes the same file.
double noise(int x, int y)
{
    std::uint32_t h = std::uint32_t(x) * 0x9E3779B1u ^ std::uint32_t(y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return double(h & 0xFFFF) / 32767.5 - 1;
}

testing_support::SceneColour smooth(double u, double v)
{
    return {0.05 + 0.6 * u * (1 - v), 0.05 + 0.5 * v, 0.05 + 0.4 * (1 - u) + 0.1 * std::sin(20 * u)};
}

testing_support::SceneColour textured(int x, int y, double u, double v)
{
    testing_support::SceneColour colour = smooth(u, v);
    // Fine detail, like foliage or fabric, fading in across the frame.
    const double detail = 0.08 * u * std::sin(x * 0.9 + 3 * std::sin(y * 0.05)) * std::sin(y * 0.7 + 2 * std::sin(x * 0.03));
    // Hard-edged patches, like windows or text.
    const bool patch = ((x / 173) + (y / 131)) % 5 == 0;
    const double grain = 0.012 * noise(x, y);
    colour.r = (patch ? 0.55 : colour.r) + detail + grain;
    colour.g = (patch ? 0.15 : colour.g) + detail + grain;
    colour.b = (patch ? 0.10 : colour.b) + 0.5 * detail + grain;
    return colour;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_test_dng OUTPUT [WIDTH HEIGHT [textured]]\n");
        return 2;
    }
    testing_support::DngSpec spec;
    spec.width = argc >= 4 ? std::atoi(argv[2]) : 6000;
    spec.height = argc >= 4 ? std::atoi(argv[3]) : 4000;
    const bool isTextured = argc >= 5 && std::strcmp(argv[4], "textured") == 0;
    const double width = spec.width;
    const double height = spec.height;
    spec.scene = [width, height, isTextured](int x, int y) {
        const double u = x / width;
        const double v = y / height;
        return isTextured ? textured(x, y, u, v) : smooth(u, v);
    };
    if (!testing_support::writeBayerDng(argv[1], spec)) {
        std::fprintf(stderr, "make_test_dng: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

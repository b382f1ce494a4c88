// Writes a Bayer DNG of a smooth colour scene: make_test_dng OUTPUT [WIDTH HEIGHT].
#include "support/DngWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_test_dng OUTPUT [WIDTH HEIGHT]\n");
        return 2;
    }
    testing_support::DngSpec spec;
    spec.width = argc >= 4 ? std::atoi(argv[2]) : 6000;
    spec.height = argc >= 4 ? std::atoi(argv[3]) : 4000;
    const double width = spec.width;
    const double height = spec.height;
    spec.scene = [width, height](int x, int y) {
        const double u = x / width;
        const double v = y / height;
        return testing_support::SceneColour{0.05 + 0.6 * u * (1 - v), 0.05 + 0.5 * v, 0.05 + 0.4 * (1 - u) + 0.1 * std::sin(20 * u)};
    };
    if (!testing_support::writeBayerDng(argv[1], spec)) {
        std::fprintf(stderr, "make_test_dng: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

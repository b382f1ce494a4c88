/*
 * Scans TurboJPEG's list of scaling factors for the one that gives the shortest long edge not
 * below the minimum.
 */
#include "pipeline/io/JpegScale.h"

#include <algorithm>

namespace pipeline::io {

tjscalingfactor smallestJpegScaleReaching(int width, int height, int minimumLongEdge)
{
    tjscalingfactor best = {1, 1};
    if (minimumLongEdge <= 0)
        return best;
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    int bestLongEdge = std::max(width, height);
    for (int i = 0; factors && i < count; ++i) {
        const tjscalingfactor factor = factors[i];
        if (factor.num > factor.denom)
            continue;
        const int longEdge = std::max(TJSCALED(width, factor), TJSCALED(height, factor));
        // For 4000×3000 and a minimum of 1000, 1/4 gives 1000 and wins; 1/8 gives 500 and is
        // refused.
        if (longEdge >= minimumLongEdge && longEdge < bestLongEdge) {
            best = factor;
            bestLongEdge = longEdge;
        }
    }
    return best;
}

} // namespace pipeline::io

#pragma once

#include <turbojpeg.h>

namespace pipeline::io {

/// The smallest TurboJPEG DCT scaling factor (never above 1) whose scaled long edge still
/// reaches `minimumLongEdge`; {1, 1} when none is smaller or `minimumLongEdge` ≤ 0. Decoding at
/// it costs a fraction of a full decode and leaves only a light resample for the exact size.
tjscalingfactor smallestJpegScaleReaching(int width, int height, int minimumLongEdge);

} // namespace pipeline::io

#pragma once

#include <lcms2.h>

namespace pipeline {

/// The three colour spaces of the program. All pipeline pixels are in the working space,
/// extended linear sRGB (linear light, sRGB primaries, D65; values may leave 0 … 1); sRGB and
/// Display P3 appear only where pixels leave the pipeline (files, thumbnails, the screen).
enum class ColorSpace {
    extendedLinearSRGB,
    sRGB,
    displayP3,
};

/// The space's name as written in logs and file metadata ("sRGB IEC61966-2.1" and so on).
const char* colorSpaceName(ColorSpace space);

/// An lcms2 profile of the space, made once on first use (thread-safe) and kept for the life of
/// the process; never close it. Writers embed it in files.
cmsHPROFILE colorSpaceProfile(ColorSpace space);

} // namespace pipeline

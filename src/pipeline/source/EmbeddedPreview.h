#pragma once

#include "pipeline/engine/Texture.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace pipeline {

/// A RAW file's embedded preview decoded in the working format, upright.
struct EmbeddedPreview {
    std::shared_ptr<Texture> texture; ///< half-float RGBA, linear sRGB, row 0 at the bottom
    int fullWidth = 0;                ///< the RAW development's upright size
    int fullHeight = 0;
};

/// Which previews `rawEmbeddedPreview` accepts besides having the photo's shape.
enum class PreviewSize {
    reachingMinimum, ///< only one whose long edge reaches the minimum (a picture that must look sharp)
    any,             ///< whatever its size (a thumbnail: the file's own small picture serves)
};

/// The preview LibRaw picks as the file's largest thumbnail (a JPEG or a bitmap), turned as the
/// RAW's orientation says, when it has the photo's shape (a letter-boxed preview would be a
/// plainly wrong picture of the photo) and, unless `accepted` is `any`, its long edge reaches
/// `minimumLongEdge`. Nothing otherwise, and for every file that is not a RAW photo or whose
/// preview cannot be read; never throws. The preview's stored length and size are checked against
/// the decoding caps before anything is allocated for it; JPEG previews go through DCT scaling,
/// so the texture's long edge is at least `minimumLongEdge` (or the preview's own, when that is
/// shorter) but may be well below the preview's.
///
/// Any thread: each call owns its LibRaw handle.
std::optional<EmbeddedPreview> rawEmbeddedPreview(const std::filesystem::path& file, int minimumLongEdge,
                                                  PreviewSize accepted = PreviewSize::reachingMinimum);

} // namespace pipeline

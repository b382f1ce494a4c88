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

/// The preview LibRaw picks as the file's largest thumbnail (a JPEG or a bitmap), turned as the
/// RAW's orientation says, when its long edge reaches `minimumLongEdge` and it has the photo's
/// shape (a small or letter-boxed preview would be a plainly wrong picture of the photo).
/// Nothing otherwise, and for every file that is not a RAW photo or whose preview cannot be
/// read; never throws. The preview's stored length and size are checked against the decoding
/// caps before anything is allocated for it; JPEG previews go through DCT scaling, so the
/// texture's long edge is at least `minimumLongEdge` but may be well below the preview's.
///
/// Any thread: each call owns its LibRaw handle.
std::optional<EmbeddedPreview> rawEmbeddedPreview(const std::filesystem::path& file, int minimumLongEdge);

} // namespace pipeline

#pragma once

#include "core/Adjustments.h"
#include "pipeline/engine/Image.h"
#include "pipeline/graph/ToneMaps.h"

#include <optional>

namespace pipeline {

/// How closely output colours follow the gamut's edge: `exact` for files; `eightBit` outputs
/// (the screen, thumbnails) may stop where 8 bits cannot show the difference; a `draft`, shown
/// for a moment while a control moves and then replaced, stops sooner still.
enum class OutputPrecision { exact, eightBit, draft };

/// The filter graph: turns a developed, scene-referred image and a recipe into the edited
/// image, and maps it into an output gamut. Only builds lazy images; nothing is computed until a
/// caller renders. Every stage whose controls are zero is skipped, so an untouched bitmap comes
/// back unchanged. Stateless, any thread.
struct Pipeline {
    /// The edited image. `toneMaps` may be absent (computed from the image when the recipe needs
    /// them); `isRaw` says the image came out of the RAW stage, which already applied dehaze and
    /// the tone controls; `scale` is the rendered size over the photo's full size. The recipe is
    /// used sanitised: a non-finite or out-of-range value acts as its sanitised value.
    static Image apply(const Image& image, const core::Adjustments& adjustments,
                       const std::optional<ToneMaps>& toneMaps, bool isRaw, double scale);

    /// Colours brought into the gamut of `space`; still in the working space (the caller's
    /// render into a destination of that space converts the values), to `precision`.
    static Image convertOutput(const Image& image, OutputSpace space,
                               OutputPrecision precision = OutputPrecision::exact);
};

} // namespace pipeline

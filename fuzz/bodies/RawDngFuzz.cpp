#include "fuzz/bodies/FuzzTargets.h"

#include "fuzz/bodies/ScratchFiles.h"
#include "pipeline/engine/Texture.h"
#include "pipeline/raw/RawDecoder.h"

namespace fuzzing {
namespace {

/// Developments of larger mosaics are skipped (opening, which unpacks, still runs); as for the
/// bitmap decoders, our choice.
constexpr std::int64_t kDevelopPhotositeBudget = std::int64_t(1) << 22;

/// The reduction, from the input's length so that stored inputs replay alike: full size
/// (demosaic), full size in draft mode, and binned by 2 and by 4.
void chooseReduction(pipeline::RawDecoder& decoder, std::size_t size)
{
    switch (size % 4) {
    case 0: break;
    case 1: decoder.setDraftMode(true); break;
    case 2: decoder.setScaleFactor(0.5f); break;
    default: decoder.setScaleFactor(0.25f); break;
    }
}

} // namespace

// A RAW file as the editor opens it: LibRaw's parse and unpack, our layout checks, then one
// development of the unpacked mosaic.
int fuzzRawDng(const std::uint8_t* data, std::size_t size)
{
    const auto file = scratchFileWith("raw.dng", data, size);
    auto decoder = pipeline::RawDecoder::open(file);
    if (!decoder)
        return 0;
    const auto& mosaic = (*decoder)->mosaic();
    if (std::int64_t(mosaic.width()) * mosaic.height() > kDevelopPhotositeBudget)
        return 0;
    chooseReduction(**decoder, size);
    const auto output = (*decoder)->outputTexture();
    if (!output)
        return 0;
    const auto expected = (*decoder)->outputSize();
    fuzzCheck(*output && (*output)->width() == expected.width && (*output)->height() == expected.height,
              "a development's size differs from the size it announced");
    return 0;
}

} // namespace fuzzing

#pragma once

namespace pipeline {

/// The reductions a photo's decoder makes natively while decoding: RAW reduced developments and
/// the block-averaging decoders halve, JPEG's DCT scaling goes in eighths.
enum class NativeReductions { halvings, eighths };

} // namespace pipeline

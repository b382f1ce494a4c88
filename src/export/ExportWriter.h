#pragma once

#include "export/DateStampStyle.h"
#include "export/ExportFailure.h"
#include "export/ExportFormat.h"
#include "export/RenderedPhoto.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>

namespace exporting {

/// Everything the writer needs to know about one photo's export, besides its pixels.
struct ExportJob {
    std::filesystem::path source; ///< the photo file: read for its metadata and capture date only
    std::filesystem::path output; ///< the final file, from `ExportNames`
    ExportFormat format = ExportFormat::jpeg;
    bool replace = false;             ///< `output` names an existing file that may be replaced
    std::optional<int> longEdge;      ///< long side including the border; none: no resize
    bool includeMetadata = true;
    double quality = 0.85;            ///< lossy quality as a fraction; clamped to 0…1
    double borderFraction = 0;        ///< of the longer side; 0: no border
    DateStampStyle dateStamp = DateStampStyle::none;
    std::function<bool()> isCancelled; ///< asked at each cancellation point; may be empty
};

/// The checks made before any rendering: the output must not be the source itself (links
/// resolved), and an existing entry at the output (a dangling link too) is only acceptable when
/// the job may replace it. Fails with `writeFailed`.
std::expected<void, ExportFailure> checkOutput(const ExportJob& job);

/// The quality handed to the lossy encoders: `quality` clamped to 0…1, 0.85 when not finite.
double encoderQuality(double quality);

/// Writes one rendered photo as one file: resize (down only), date stamp, border, then the
/// encoding with its ICC profile and metadata in memory, the bytes into a hidden temporary file
/// in the output's folder, and finally the move into place. A replaced file's permissions carry
/// over to its replacement.
///
/// The output comes into being in one step and is never half written. Without `replace` an
/// existing entry is never replaced, even one that appears while the file is being encoded: the
/// move refuses it. With `replace` only a plain file is replaced, and the rename replaces the
/// entry itself, never a link's target. The temporary file never outlives the call, whatever
/// happens, a terminating signal included (`LiveTempFile`). The source file is only read.
///
/// Fails with the cancellation (checked before and between the steps), `writeFailed` (output is
/// the source, exists, or cannot be created, encoded or completed), `renderFailed` (no memory for
/// the resized or framed pixels), or the system's error of the final move.
///
/// Thread contract: any thread; concurrent calls share nothing but the file system.
std::expected<void, ExportFailure> writeExport(RenderedPhoto photo, const ExportJob& job);

} // namespace exporting

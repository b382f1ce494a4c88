#include "fuzz/bodies/FuzzTargets.h"

#include "export/DateStamp.h"
#include "export/ExportMetadata.h"
#include "fuzz/bodies/ScratchFiles.h"

namespace fuzzing {

// A source photo's metadata as an export reads it through exiv2: the blocks copied into the
// written file in each format, and the capture date of the date stamp. Whatever the source, the
// written EXIF block exists (it carries the orientation).
int fuzzExportMetadata(const std::uint8_t* data, std::size_t size)
{
    const auto file = scratchFileWith("photo", data, size);
    for (const exporting::ExportFormat format : exporting::kAllFormats) {
        const auto metadata = exporting::exportMetadata(file, 64, 48, format);
        fuzzCheck(!metadata.exif.empty(), "an export's metadata has no EXIF block");
    }
    (void)exporting::DateStamp::captureDate(file);
    return 0;
}

} // namespace fuzzing

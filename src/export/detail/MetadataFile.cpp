/*
 * Opens a file's metadata through exiv2, turning each standard exception thrown on the way into a
 * log line and a null result.
 */
#include "export/detail/MetadataFile.h"

#include "export/detail/ExportLog.h"
#include "pipeline/io/Exiv2Setup.h"

Q_LOGGING_CATEGORY(lcExport, "vellomarine.export")

namespace exporting::detail {

std::unique_ptr<Exiv2::Image> openMetadata(const std::filesystem::path& file)
{
    pipeline::io::prepareExiv2();
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(file.string());
        if (image.get() == nullptr)
            return nullptr;
        image->readMetadata();
        // Ownership moves to the caller only after reading succeeded; if readMetadata throws, the
        // AutoPtr frees the image.
        return std::unique_ptr<Exiv2::Image>(image.release());
    } catch (const std::exception& error) {
        qCInfo(lcExport, "%s: metadata not readable: %s", file.c_str(), error.what());
        return nullptr;
    }
}

} // namespace exporting::detail

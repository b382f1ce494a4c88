#include "export/detail/MetadataFile.h"

#include "export/detail/ExportLog.h"

#include <exiv2/bmffimage.hpp>

#include <mutex>

Q_LOGGING_CATEGORY(lcExport, "vellomarine.export")

namespace exporting::detail {

namespace {

void logExiv2(int level, const char* message)
{
    if (level >= Exiv2::LogMsg::error)
        qCInfo(lcExport, "exiv2: %s", message);
    else
        qCDebug(lcExport, "exiv2: %s", message);
}

// The XMP toolkit keeps global state: two exports encoding XMP at once take turns through it.
void lockXmpToolkit(void* data, bool lock)
{
    auto* mutex = static_cast<std::recursive_mutex*>(data);
    if (lock)
        mutex->lock();
    else
        mutex->unlock();
}

} // namespace

void prepareExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        static std::recursive_mutex xmpToolkit;
        Exiv2::XmpParser::initialize(lockXmpToolkit, &xmpToolkit);
        Exiv2::enableBMFF(true);
        Exiv2::LogMsg::setHandler(logExiv2);
    });
}

std::unique_ptr<Exiv2::Image> openMetadata(const std::filesystem::path& file)
{
    prepareExiv2();
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(file.string());
        if (image.get() == nullptr)
            return nullptr;
        image->readMetadata();
        return std::unique_ptr<Exiv2::Image>(image.release());
    } catch (const std::exception& error) {
        qCInfo(lcExport, "%s: metadata not readable: %s", file.c_str(), error.what());
        return nullptr;
    }
}

} // namespace exporting::detail

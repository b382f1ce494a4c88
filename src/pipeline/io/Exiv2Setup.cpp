#include "pipeline/io/Exiv2Setup.h"

#include "pipeline/io/CaptureFallbacks.h"
#include "pipeline/io/detail/IoLog.h"

#include <exiv2/bmffimage.hpp>
#include <exiv2/crwimage.hpp>
#include <exiv2/exiv2.hpp>

#include <mutex>

namespace pipeline::io {

namespace {

void logExiv2(int level, const char* message)
{
    if (level >= Exiv2::LogMsg::error)
        qCInfo(lcImageFiles, "exiv2: %s", message);
    else
        qCDebug(lcImageFiles, "exiv2: %s", message);
}

// The XMP toolkit keeps global state: reads and writes that parse or encode XMP packets take
// turns through it.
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
        Exiv2::enableBMFF(true); // HEIC and CR3
        Exiv2::LogMsg::setHandler(logExiv2);
    });
}

std::unique_ptr<Exiv2::Image> openExiv2Metadata(const std::filesystem::path& file)
{
    prepareExiv2();
    try {
        // A local file only: never fetched over the network, whatever its name looks like.
        auto image = Exiv2::ImageFactory::open(file.string(), false);
        if (image.get() == nullptr)
            return nullptr;
        image->readMetadata();
        dropSynthesizedCiffValues(*image);
        return std::unique_ptr<Exiv2::Image>(image.release());
    } catch (const std::exception& error) {
        qCInfo(lcImageFiles, "%s: metadata not readable: %s", file.c_str(), error.what());
        return nullptr;
    }
}

} // namespace pipeline::io

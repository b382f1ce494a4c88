#include "library/metadata/Exiv2Setup.h"

#include "library/detail/LibraryLog.h"

#include <exiv2/bmffimage.hpp>
#include <exiv2/exiv2.hpp>

#include <mutex>

namespace library {

namespace {

void logExiv2(int level, const char* message)
{
    if (level >= Exiv2::LogMsg::error)
        qCDebug(lcLibrary, "exiv2: %s", message);
}

// The XMP toolkit keeps global state; reads that parse XMP packets take turns through it.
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

} // namespace library

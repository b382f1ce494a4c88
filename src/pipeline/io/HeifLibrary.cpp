#include "pipeline/io/HeifLibrary.h"

#include <dlfcn.h>

namespace pipeline::io {
namespace {

// libheif's soname since its first release; its functions keep their signatures within it.
constexpr const char* kLibraryName = "libheif.so.1";

HeifFunctions g_functions;

bool load()
{
    // Never closed: the process keeps libheif once it has used it, as a linked library.
    void* library = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    HeifFunctions functions;
    bool complete = true;
#define VELLOMARINE_HEIF_RESOLVE(name) \
    functions.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name)); \
    complete = complete && functions.name != nullptr;
    VELLOMARINE_HEIF_FUNCTIONS(VELLOMARINE_HEIF_RESOLVE)
#undef VELLOMARINE_HEIF_RESOLVE
    if (!complete)
        return false;
    g_functions = functions;
    g_functions.heif_init(nullptr);
    return true;
}

} // namespace

bool loadHeifLibrary()
{
    static const bool loaded = load();
    return loaded;
}

const HeifFunctions& heif()
{
    return g_functions;
}

} // namespace pipeline::io

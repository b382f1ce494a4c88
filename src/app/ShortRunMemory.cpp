#include "app/ShortRunMemory.h"

#include "platform/PixelMemory.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace app {

namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kHugePages = "glibc.malloc.hugetlb=1";

} // namespace

std::optional<std::string> tunablesWithHugePages(const char* current)
{
    const std::string existing = current ? current : "";
    // Present already (ours after the restart, or the user's choice): never restart twice.
    if (existing.find("glibc.malloc.hugetlb") != std::string::npos)
        return std::nullopt;
    return existing.empty() ? std::string(kHugePages) : existing + ":" + kHugePages;
}

void restartWithHugePageHeap(char* argv[])
{
    const char* current = std::getenv(kTunables);
    const std::string existing = current ? current : "";
    const auto tunables = tunablesWithHugePages(current);
    if (!tunables || ::setenv(kTunables, tunables->c_str(), 1) != 0)
        return;
    // By the program's own path rather than the link to it: the process is named after the
    // file it runs, and would otherwise show as "exe" in every process list.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    ::execv(error ? "/proc/self/exe" : program.c_str(), argv);
    // Still here: the restart failed. Carry on without it, leaving the environment as it was.
    if (current)
        ::setenv(kTunables, existing.c_str(), 1);
    else
        ::unsetenv(kTunables);
}

void keepFreedMemoryForReuse()
{
    // The renderer's own set-up first, so that it cannot undo the larger trim threshold later.
    platform::keepRenderBuffersInHeap();
    constexpr int kTrimThreshold = 1 << 30;
    ::mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}

} // namespace app

#include "support/ListingFault.h"

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>

namespace testing_support {
namespace {

// g_mutex guards g_folder, g_remaining and g_hit; g_armed lets listings skip the lock when no
// fault is set.
std::mutex g_mutex;
std::atomic<bool> g_armed{false};
std::filesystem::path g_folder;
int g_remaining = 0;
bool g_hit = false;

std::filesystem::path folderOf(DIR* dir)
{
    std::array<char, 4096> target{};
    const std::string link = "/proc/self/fd/" + std::to_string(::dirfd(dir));
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size() - 1);
    if (length <= 0)
        return {};
    return std::string(target.data(), static_cast<std::size_t>(length));
}

/// Whether this read of `dir` is the one that must fail.
bool mustFail(DIR* dir)
{
    if (!g_armed.load())
        return false;
    std::lock_guard lock(g_mutex);
    if (folderOf(dir) != g_folder)
        return false;
    if (g_remaining > 0) {
        --g_remaining;
        return false;
    }
    g_hit = true;
    return true;
}

} // namespace

ListingFault::ListingFault(const std::filesystem::path& folder, int entriesBefore)
{
    std::lock_guard lock(g_mutex);
    g_folder = std::filesystem::canonical(folder);
    g_remaining = entriesBefore;
    g_hit = false;
    g_armed = true;
}

ListingFault::~ListingFault()
{
    g_armed = false;
}

bool ListingFault::wasHit() const
{
    std::lock_guard lock(g_mutex);
    return g_hit;
}

} // namespace testing_support

namespace {

using Readdir = struct dirent* (*)(DIR*);

// The C library's readdir, found behind ours. Never looked up under a lock or a static's guard:
// a library's constructor may list a folder while dlopen holds the loader's lock, and dlsym
// takes that lock, so a lookup guarded that way deadlocks the two threads. Found before main,
// or by whoever lists first; two threads finding it at once store the same address.
std::atomic<Readdir> g_realReaddir{nullptr};

Readdir realReaddir()
{
    Readdir real = g_realReaddir.load(std::memory_order_acquire);
    if (!real) {
        real = reinterpret_cast<Readdir>(::dlsym(RTLD_NEXT, "readdir"));
        g_realReaddir.store(real, std::memory_order_release);
    }
    return real;
}

[[maybe_unused]] const Readdir g_foundBeforeMain = realReaddir();

} // namespace

// Takes the C library's place for the whole test program (the executable's definition comes
// first in symbol lookup); the real one is found behind it.
extern "C" struct dirent* readdir(DIR* dir)
{
    const Readdir real = realReaddir();
    if (testing_support::mustFail(dir)) {
        errno = EIO;
        return nullptr;
    }
    return real(dir);
}

/*
 * Binds a folder onto itself, optionally read-only; the destructor detaches it only when every
 * step succeeded.
 */
#include "support/BindMount.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace testing_support {

BindMount::BindMount(const std::filesystem::path& folder, Access access) : m_folder(folder)
{
    if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        m_why = std::string("cannot bind-mount a folder here (") + std::strerror(errno) + "); it needs root";
        return;
    }
    // Linux ignores MS_RDONLY while making a bind mount, so read-only takes this second call.
    if (access == Access::readOnly
        && ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        // Built before the unmount, which could overwrite errno.
        m_why = std::string("cannot remount a folder read-only here (") + std::strerror(errno) + ")";
        ::umount2(folder.c_str(), MNT_DETACH);
        return;
    }
    m_active = true;
}

BindMount::~BindMount()
{
    if (m_active)
        ::umount2(m_folder.c_str(), MNT_DETACH);
}

} // namespace testing_support

/*
 * Mounts a size-capped tmpfs when the object is built and detaches it on destruction, with
 * `m_active` linking the two.
 */
#include "support/SmallDrive.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace testing_support {

SmallDrive::SmallDrive(const std::filesystem::path& folder, std::size_t bytes) : m_folder(folder)
{
    std::error_code ignored;
    // An error here can be dropped: if the folder is missing, mount fails too and sets `m_why`.
    std::filesystem::create_directories(folder, ignored);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        m_why = std::string("cannot mount a small drive here (") + std::strerror(errno) + "); it needs root";
        return;
    }
    m_active = true;
}

SmallDrive::~SmallDrive()
{
    // After a failed mount, unmounting could detach something else mounted there. MNT_DETACH works
    // even while files are open.
    if (m_active)
        ::umount2(m_folder.c_str(), MNT_DETACH);
}

} // namespace testing_support

#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

/// A folder made a mount point of its own, as a drive is: bound onto itself, and remounted
/// read-only when asked, so that every write under it then fails with "Read-only file system"
/// whoever writes. Renames between it and any other folder fail as between two drives. Needs
/// the right to mount (root); without it `active()` is false and `why()` says so. The mount goes
/// with the object.
class BindMount {
public:
    enum class Access { readWrite, readOnly };

    BindMount(const std::filesystem::path& folder, Access access);
    ~BindMount();
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    bool active() const { return m_active; }
    const std::string& why() const { return m_why; }

private:
    std::filesystem::path m_folder;
    bool m_active = false;
    std::string m_why;
};

} // namespace testing_support

#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace testing_support {

/// A folder made a drive of its own with room for only `bytes`, as a full memory card is: a
/// small tmpfs mounted on it, so that a write past its room fails the way a full disk does
/// ("No space left on device"). Needs the right to mount (root); without it `active()` is false
/// and `why()` says so. The mount, and everything written into it, goes with the object.
class SmallDrive {
public:
    SmallDrive(const std::filesystem::path& folder, std::size_t bytes);
    ~SmallDrive();
    SmallDrive(const SmallDrive&) = delete;
    SmallDrive& operator=(const SmallDrive&) = delete;

    bool active() const { return m_active; }
    const std::string& why() const { return m_why; }

private:
    std::filesystem::path m_folder;
    bool m_active = false;
    std::string m_why;
};

} // namespace testing_support

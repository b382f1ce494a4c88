#include "library/SidecarWrites.h"

namespace library {

namespace {

std::expected<void, core::SidecarError> requireSameFolder(const LoadServices& services, const FolderDevices& devices,
                                                          const std::filesystem::path& folder)
{
    const auto known = devices.find(folder);
    const auto available = checkFolderAvailable(
        folder, services.expectation(known == devices.end() ? std::nullopt : std::optional<dev_t>(known->second)));
    if (!available)
        return std::unexpected(core::Sidecar::unavailableError(folder, available.error()));
    return {};
}

} // namespace

std::expected<void, core::SidecarError> writeEditGuarded(const LoadServices& services, const FolderDevices& devices,
                                                         const core::Adjustments& recipe,
                                                         const std::filesystem::path& photo, core::Date editedAt)
{
    if (auto same = requireSameFolder(services, devices, photo.parent_path()); !same)
        return same;
    return services.sidecar.write(recipe, photo, editedAt);
}

std::expected<void, core::SidecarError> writeFavoritesGuarded(const LoadServices& services, const FolderDevices& devices,
                                                              const PhotoSet& favorites,
                                                              const std::filesystem::path& folder)
{
    if (auto same = requireSameFolder(services, devices, folder); !same)
        return same;
    return services.favoritesFile.write(favorites, folder);
}

} // namespace library

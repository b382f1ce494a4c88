#pragma once

#include <functional>

namespace core {
class SettingsStore;
}
namespace profile {
class Profile;
}

namespace app {

/// The main window's first-appearance step after the launch intro: when "profileAsked" is not
/// true in `settings` and no test sandbox is active, installs `checkDrives` as the profile's
/// after-welcome step (replacing any earlier one) and shows the welcome; otherwise runs
/// `checkDrives` at once. Main thread only.
void welcomeOrCheckDrives(profile::Profile& profile, const core::SettingsStore& settings, bool sandboxActive,
                          std::function<void()> checkDrives);

} // namespace app

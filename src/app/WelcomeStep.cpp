/*
 * Runs the drive check at once or leaves it for the profile to run after the welcome.
 */
#include "app/WelcomeStep.h"

#include "core/settings/SettingsStore.h"
#include "profile/Profile.h"

namespace app {

void welcomeOrCheckDrives(profile::Profile& profile, const core::SettingsStore& settings, bool sandboxActive,
                          std::function<void()> checkDrives)
{
    if (settings.boolean("profileAsked").value_or(false) || sandboxActive) {
        checkDrives();
        return;
    }
    // Installed before the welcome shows, so the step is already there when it ends.
    profile.setAfterWelcome(std::move(checkDrives));
    profile.setWelcoming(true);
}

} // namespace app

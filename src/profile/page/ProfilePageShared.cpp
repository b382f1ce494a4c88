// The process's page over the real statistics. Kept apart from the model so that a test of the
// model's timing links none of the statistics.
#include "profile/page/ProfilePage.h"

#include "core/settings/RunMode.h"
#include "platform/Clock.h"
#include "profile/stats/ProfileStats.h"
#include "profile/stats/StatsInput.h"

namespace profile {

ProfilePage& ProfilePage::shared()
{
    static ProfilePage* page = new ProfilePage({
        .collect = [](const library::LibraryStore& library) {
            return collectProfileSnapshot(library, core::appDefaults());
        },
        // One `now` and one calendar for the whole computation, taken as it starts.
        .compute = [](const ProfileInput& input) {
            const core::Date now{platform::wallSeconds()};
            return ProfileStats::build(input, now, StatsCalendar::current());
        },
    });
    return *page;
}

} // namespace profile

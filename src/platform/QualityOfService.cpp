/*
 * Maps a class of urgency to a nice value and applies it, with a short name, to the calling
 * thread.
 */
#include "platform/QualityOfService.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace platform {

int niceValue(QualityOfService qos)
{
    // Raising priority needs privileges we do not have; the urgent classes keep the default.
    switch (qos) {
    case QualityOfService::userInteractive:
    case QualityOfService::userInitiated:
        return 0;
    case QualityOfService::utility:
        return 5;
    case QualityOfService::background:
        return 10;
    }
    // Reached only by a value outside the enumerators.
    return 0;
}

void configureCurrentThread(const char* label, QualityOfService qos)
{
    std::string_view name(label);
    if (const auto dot = name.rfind('.'); dot != std::string_view::npos)
        name.remove_prefix(dot + 1);
    constexpr std::size_t kLinuxThreadNameBytes = 15;
    // Linux refuses a longer name instead of cutting it, and the copy supplies the terminating
    // null.
    const std::string shortName(name.substr(0, kLinuxThreadNameBytes));
    pthread_setname_np(pthread_self(), shortName.c_str());

    // On Linux a thread id here changes that one thread, not the whole process.
    if (const int nice = niceValue(qos); nice != 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice);
}

} // namespace platform

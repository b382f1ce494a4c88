#pragma once

// Start-up benches time from the moment the process began, not from main(): loading the
// program's libraries is part of what a user waits for.

#include <time.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

namespace bench {

/// Seconds since boot at which this process started (field 22 of /proc/self/stat).
inline double processStart()
{
    std::ifstream stat("/proc/self/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::size_t field = 3, at = text.rfind(')') + 2;
    while (field < 22) {
        at = text.find(' ', at) + 1;
        ++field;
    }
    return std::stod(text.substr(at)) / double(sysconf(_SC_CLK_TCK));
}

/// Seconds since boot now, on the same clock as processStart().
inline double secondsSinceBoot()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace bench

#pragma once

// A bench that waits for work on other threads ends with a message, not a hang, when the work
// never finishes: far beyond what any bench here waits for on a loaded two-core machine.

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace bench {

class HangGuard {
public:
    explicit HangGuard(const char* what, double limitSeconds = 600)
        : m_what(what)
        , m_deadline(std::chrono::steady_clock::now()
                     + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(limitSeconds)))
    {
    }

    /// Ends the process when the wait has gone on past its limit.
    void check() const
    {
        if (std::chrono::steady_clock::now() <= m_deadline)
            return;
        std::fprintf(stderr, "bench: %s did not finish; giving up\n", m_what);
        std::exit(1);
    }

private:
    const char* m_what;
    std::chrono::steady_clock::time_point m_deadline;
};

} // namespace bench

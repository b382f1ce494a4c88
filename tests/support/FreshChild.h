#pragma once

#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace testing_support {

/// Runs the test `testName` of this program afresh in a child process with the environment
/// variable `marker` set, so the test can tell it is the child, and returns the child's exit
/// code: `cannotStart` when exec failed, -1 when the child did not exit normally. The child is
/// started afresh because a forked copy would inherit the state of this process's dispatch
/// threads without the threads themselves.
inline int runTestInFreshChild(const char* marker, const std::string& testName, int cannotStart)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        ::setenv(marker, "1", 1);
        std::string self = "/proc/self/exe";
        std::string filter = "--gtest_filter=" + testName;
        char* argv[] = {self.data(), filter.data(), nullptr};
        ::execv(self.c_str(), argv);
        ::_exit(cannotStart);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace testing_support

// Compiled into every test program: a test leaves nothing behind. The program gets a temporary
// folder of its own (TMPDIR, for it and every process it starts), made here before any test runs
// and removed when the program ends; whatever is still in it then was left behind by a test,
// and the program fails, naming it. That takes in a test's temporary folder written to again
// after its test removed it (a settings file saved late), and what a program a test started left.
//
// Processes a test program starts share its folder and leave the check to it; a forked copy
// that exits normally does not check either. Without a runtime folder from the environment, the
// program gets one inside its temporary folder, so that Qt does not make a shared one there.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Names the process that owns the folder, for the processes it starts.
constexpr const char* kOwnerVariable = "VELLOMARINE_TEST_TEMP_OWNER";
// Short: a socket's path must fit in about a hundred bytes, and the tests' paths grow by this.
constexpr const char* kFolderPattern = "vmt-XXXXXX";
constexpr const char* kRuntimeFolder = "runtime";
constexpr std::size_t kNamesShown = 12;

// Plain data: read at exit, after other static objects may already be gone.
pid_t g_owner = 0;
char g_folder[4096];
bool g_ownRuntime = false;

/// Everything in `folder` but the runtime folder it provides, as paths relative to it.
std::vector<std::string> leftIn(const fs::path& folder)
{
    std::vector<std::string> left;
    std::error_code error;
    fs::recursive_directory_iterator entry(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
        const fs::path relative = entry->path().lexically_relative(folder);
        if (g_ownRuntime && relative == kRuntimeFolder) {
            entry.disable_recursion_pending();
            continue;
        }
        left.push_back(relative.string());
    }
    return left;
}

void checkNothingLeft()
{
    if (::getpid() != g_owner)
        return;
    const fs::path folder = g_folder;
    const std::vector<std::string> left = leftIn(folder);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (left.empty())
        return;
    std::fprintf(stderr, "FAILED: left behind in the tests' temporary folder %s:\n", folder.c_str());
    for (std::size_t i = 0; i < left.size() && i < kNamesShown; ++i)
        std::fprintf(stderr, "  %s\n", left[i].c_str());
    if (left.size() > kNamesShown)
        std::fprintf(stderr, "  and %zu more\n", left.size() - kNamesShown);
    std::fflush(nullptr);
    std::_Exit(1);
}

[[maybe_unused]] const bool guarded = [] {
    if (std::getenv(kOwnerVariable) != nullptr)
        return false;
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    std::string pattern = ((error ? fs::path("/tmp") : base) / kFolderPattern).string();
    if (pattern.size() >= sizeof g_folder || ::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "no temporary folder of its own for this test program: %s\n", pattern.c_str());
        return false;
    }
    std::snprintf(g_folder, sizeof g_folder, "%s", pattern.c_str());
    g_owner = ::getpid();
    ::setenv("TMPDIR", g_folder, 1);
    ::setenv(kOwnerVariable, std::to_string(g_owner).c_str(), 1);
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime == nullptr || *runtime == '\0') {
        const std::string own = pattern + "/" + kRuntimeFolder;
        g_ownRuntime = ::mkdir(own.c_str(), 0700) == 0;
        if (g_ownRuntime)
            ::setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
    }
    std::atexit(checkNothingLeft);
    return true;
}();

} // namespace

/*
 * Checks two things about huge pages: which tunables strings count as the user's own decision, and
 * whether a large block really lies in memory advised for them once the heap is set up. The second
 * answer comes from the kernel's map of the process and leaves the child process as its exit code.
 */
#include "app/ShortRunMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

/// Whether the mapping that holds `address` is advised for huge pages ("hg" among its flags).
bool advisedForHugePages(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/smaps");
    bool inside = false;
    // A header line such as "7f00-7f80 rw-p" sets `inside`, its end exclusive; detail lines fail
    // the scan and leave it standing until that mapping's flags come.
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t from = 0;
        std::uintptr_t to = 0;
        char dash = 0;
        if (std::sscanf(line.c_str(), "%lx%c%lx", &from, &dash, &to) == 3 && dash == '-')
            inside = at >= from && at < to;
        else if (inside && line.starts_with("VmFlags:"))
            return line.find(" hg") != std::string::npos;
    }
    return false;
}

} // namespace

TEST(ShortRunMemory, TheUsersHugePageSettingStands)
{
    EXPECT_FALSE(app::tunablesDecideHugePages(nullptr));
    EXPECT_FALSE(app::tunablesDecideHugePages(""));
    EXPECT_FALSE(app::tunablesDecideHugePages("glibc.malloc.arena_max=2"));
    // Naming the setting is enough: a value of 0 decides just as 1 does.
    EXPECT_TRUE(app::tunablesDecideHugePages("glibc.malloc.hugetlb=0"));
    EXPECT_TRUE(app::tunablesDecideHugePages("glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"));
}

// The address looked up lies 24 MiB into the 48 MiB block, far from either edge.
TEST(ShortRunMemoryDeathTest, LargeBlocksComeFromTheHugePageHeap)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer owns malloc here: glibc's tunables and heap set-up never reach its blocks";
#endif
    // In a child: the set-up changes the allocator for the rest of the process.
    EXPECT_EXIT(
        {
            ::unsetenv("GLIBC_TUNABLES");
            app::keepFreedMemoryForReuse();
            app::backHeapWithHugePages();
            std::vector<char> decoderSized(std::size_t{48} << 20); // a 24 MP mosaic
            std::exit(advisedForHugePages(decoderSized.data() + decoderSized.size() / 2) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

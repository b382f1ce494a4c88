#include "app/ShortRunMemory.h"

#include <gtest/gtest.h>

TEST(ShortRunMemory, AddsHugePagesOnceAndKeepsTheUsersSettings)
{
    EXPECT_EQ(app::tunablesWithHugePages(nullptr), "glibc.malloc.hugetlb=1");
    EXPECT_EQ(app::tunablesWithHugePages(""), "glibc.malloc.hugetlb=1");
    EXPECT_EQ(app::tunablesWithHugePages("glibc.malloc.arena_max=2"), "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1");
    EXPECT_EQ(app::tunablesWithHugePages("glibc.malloc.hugetlb=1"), std::nullopt) << "after the restart: no second one";
    EXPECT_EQ(app::tunablesWithHugePages("glibc.malloc.hugetlb=0"), std::nullopt) << "the user's choice stands";
}

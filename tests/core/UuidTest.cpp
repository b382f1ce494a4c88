#include "core/Uuid.h"

#include "core/detail/UuidEntropy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

TEST(Uuid, FreshSourcesNeverStartWithTheSameIdentity)
{
    // Each thread starts its own source. Had each been seeded with one 32-bit value, 300000 of
    // them would share a starting state about ten times (birthday bound: n^2 / 2^33).
    constexpr int kSources = 300'000;
    std::vector<std::array<std::uint8_t, 16>> starts;
    starts.reserve(kSources);
    for (int i = 0; i < kSources; ++i)
        starts.push_back(core::detail::UuidEntropy{}.next());
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(std::adjacent_find(starts.begin(), starts.end()), starts.end());
}

TEST(Uuid, RandomIdentitiesAreVersionFourAndReadBackFromTheirText)
{
    const core::Uuid uuid = core::Uuid::random();
    EXPECT_EQ(uuid.bytes()[6] >> 4, 4);
    EXPECT_EQ(uuid.bytes()[8] & 0xC0, 0x80);
    const std::string text = uuid.toString();
    ASSERT_EQ(text.size(), 36u);
    EXPECT_EQ(core::Uuid::parse(text), uuid);
    EXPECT_NE(core::Uuid::random(), uuid);
}

/*
 * Checks the text and JSON forms of sort settings. Keys map to fixed strings and back, and an
 * order becomes an object with a key and a direction. Reading returns either an order or an error,
 * so malformed input is refused instead of replaced by a default.
 */
#include "core/SortOrder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using core::SortKey;
using core::SortOrder;
using nlohmann::json;

TEST(SortKey, RawValuesListInOrderAndReadBack)
{
    const char* expected[] = {"dateTaken", "modified", "created", "name", "size"};
    // Stops here when the counts differ, because the loop indexes both lists by the same number.
    ASSERT_EQ(core::kAllSortKeys.size(), std::size(expected));
    for (std::size_t i = 0; i < core::kAllSortKeys.size(); ++i) {
        EXPECT_EQ(core::rawValue(core::kAllSortKeys[i]), expected[i]);
        EXPECT_EQ(core::sortKeyFromRawValue(expected[i]), core::kAllSortKeys[i]);
    }
    for (const char* other : {"rating", "Name", "", "date"})
        EXPECT_FALSE(core::sortKeyFromRawValue(other)) << other;
}

TEST(SortOrderJson, EveryOrderRoundTrips)
{
    for (const SortKey key : core::kAllSortKeys) {
        for (const bool ascending : {true, false}) {
            const SortOrder order{key, ascending};
            const json written = core::toJson(order);
            EXPECT_EQ(written, (json{{"key", core::rawValue(key)}, {"ascending", ascending}}));
            // Going through text shows that the order survives as a stored file would hold it.
            const auto read = core::sortOrderFromJson(json::parse(written.dump()));
            ASSERT_TRUE(read) << read.error();
            EXPECT_EQ(*read, order);
        }
    }
}

TEST(SortOrderJson, MalformedObjectsFail)
{
    // Each case breaks one requirement. The direction must be a real boolean: neither "yes" nor 1
    // is converted.
    struct Case {
        const char* name;
        json object;
    } const cases[] = {
        {"unknown key", {{"key", "rating"}, {"ascending", true}}},
        {"key not text", {{"key", 3}, {"ascending", true}}},
        {"no key", {{"ascending", true}}},
        {"no ascending", {{"key", "name"}}},
        {"ascending as text", {{"key", "name"}, {"ascending", "yes"}}},
        {"ascending as number", {{"key", "name"}, {"ascending", 1}}},
        {"not an object", json::array({"name", true})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(core::sortOrderFromJson(c.object));
    }
}

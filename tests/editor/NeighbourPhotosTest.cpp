/*
 * Checks that looking up photos by index drops indices outside the list and keeps the rest in the
 * order asked.
 */
#include "EditorFakes.h"

#include "editor/NeighbourPhotos.h"

#include <gtest/gtest.h>

TEST(NeighbourPhotos, IndicesOutsideTheListAreSkippedAndOrderIsKept)
{
    const std::vector<core::Photo> visible{editor_testing::photo("a"), editor_testing::photo("b"),
                                           editor_testing::photo("c")};
    // Valid indices are 0 to 2, so -1 and 3 drop out.
    const long indices[] = {2, -1, 0, 3, 1};
    const auto photos = editor::photosAtIndices(indices, visible);
    ASSERT_EQ(photos.size(), 3u);
    EXPECT_EQ(photos[0].name, "c");
    EXPECT_EQ(photos[1].name, "a");
    EXPECT_EQ(photos[2].name, "b");
    EXPECT_TRUE(editor::photosAtIndices(indices, {}).empty()) << "an emptied list gives nothing";
}

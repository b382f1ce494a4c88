/*
 * Checks both directions between the search field and the store. Typed keys set the store's text,
 * while clearing the text or asking for focus on the store reaches the field once events are
 * drained.
 */
#include "StoreHarness.h"
#include "browser/SearchTool.h"
#include "library/LibrarySlice.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace browser {
namespace {

TEST(SearchTool, TypingReachesTheStoreAndTheStoreReachesTheField)
{
    EXPECT_TRUE(SearchTool::toolTipText().endsWith(QStringLiteral("March… (Ctrl+F)")));

    library_testing::StoreHarness harness;
    auto store = harness.makeStore();
    store->focusSearch(); // before the field exists: not a request for it
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* tool = new SearchTool(*store, &window);
    auto* column = new QVBoxLayout(&window);
    column->addWidget(other);
    column->addWidget(tool);
    window.show();
    other->setFocus();
    EXPECT_EQ(tool->size(), QSize(130, 24));
    EXPECT_EQ(tool->placeholderText(), "Search");

    QTest::keyClicks(tool, "canon");
    EXPECT_EQ(store->searchText(), "canon");
    // The store's text changes with the keys, but its search state follows later and needs a
    // drain.
    EXPECT_TRUE(library_testing::drainUntil([&] { return store->searchState().value().text == "canon"; }));
    store->setSearchText({});
    EXPECT_TRUE(library_testing::drainUntil([&] { return tool->text().isEmpty(); }));
    // The focus request made before the field existed must not be carried out late, even after the
    // drains above.
    EXPECT_EQ(window.focusWidget(), other);

    store->focusSearch();
    EXPECT_TRUE(library_testing::drainUntil([&] { return window.focusWidget() == tool; }));
}

} // namespace
} // namespace browser

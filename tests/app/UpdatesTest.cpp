#include "app/Updates.h"
#include "platform/MainQueue.h"

#include <gtest/gtest.h>

namespace {

/// An updater whose flags the test moves; counts what the shell asked of it.
class FakeUpdater final : public app::Updater {
public:
    struct Record {
        bool canCheck = true;
        bool automatic = true;
        int sets = 0;
        int backgroundChecks = 0;
        int userChecks = 0;
        std::function<void()> onChanged;
    };
    explicit FakeUpdater(Record& record) : m(record) {}
    bool canCheck() const override { return m.canCheck; }
    bool checksAutomatically() const override { return m.automatic; }
    void setChecksAutomatically(bool on) override
    {
        ++m.sets;
        m.automatic = on;
        if (m.onChanged)
            m.onChanged();
    }
    void checkInBackground() override { ++m.backgroundChecks; }
    void checkForUpdates() override { ++m.userChecks; }
    void setOnChanged(std::function<void()> onChanged) override { m.onChanged = std::move(onChanged); }

private:
    Record& m;
};

TEST(Updates, WithoutAnUpdaterNothingIsCheckedAndBothFlagsStayFalse)
{
    app::Updates updates(nullptr);
    EXPECT_FALSE(updates.hasUpdater());
    updates.checkForUpdates();
    updates.checkInBackgroundIfAutomatic();
    updates.setChecksAutomatically(true);
    EXPECT_FALSE(updates.canCheck());
    EXPECT_FALSE(app::Updates::shared().hasUpdater()) << "this build names no update feed";
}

TEST(Updates, MirrorsTheUpdaterAndPassesOnlyRealChangesToIt)
{
    FakeUpdater::Record record;
    app::Updates updates(std::make_unique<FakeUpdater>(record));
    EXPECT_TRUE(updates.hasUpdater());
    EXPECT_TRUE(updates.canCheck());
    EXPECT_TRUE(updates.checksAutomatically());

    updates.checkInBackgroundIfAutomatic();
    EXPECT_EQ(record.backgroundChecks, 1);
    updates.checkForUpdates();
    EXPECT_EQ(record.userChecks, 1);

    updates.setChecksAutomatically(true);
    EXPECT_EQ(record.sets, 0) << "equal to the updater's value: untouched";
    int echoes = 0;
    QObject::connect(&updates, &app::Updates::checksAutomaticallyChanged, [&] { ++echoes; });
    updates.setChecksAutomatically(false);
    EXPECT_EQ(record.sets, 1);
    platform::mainQueue().drain();
    EXPECT_EQ(echoes, 1) << "the updater's echo of our own value is dropped";
    updates.checkInBackgroundIfAutomatic();
    EXPECT_EQ(record.backgroundChecks, 1);

    // A check running elsewhere: the flag arrives on the main queue.
    record.canCheck = false;
    record.onChanged();
    EXPECT_TRUE(updates.canCheck());
    platform::mainQueue().drain();
    EXPECT_FALSE(updates.canCheck());
}

} // namespace

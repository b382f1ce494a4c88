#include "profile/Profile.h"

#include "controls/WidgetHarness.h"
#include "core/Date.h"
#include "core/settings/SettingsStore.h"

#include <gtest/gtest.h>

namespace {

using controls::testing::VirtualTime;
using profile::Profile;

// Knows every symbol but the ones named "unknown…" and the animals, so filtering shows.
bool knowsFakeSymbol(const QString& name) { return !name.startsWith("unknown") && !name.startsWith("cat") && !name.startsWith("dog"); }

struct ProfileFixture : ::testing::Test {
    std::shared_ptr<core::SettingsStore> settings = core::SettingsStore::makeInMemory("profile-test");
    std::unique_ptr<Profile> make(QString feedback = {})
    {
        return std::make_unique<Profile>(*settings, std::move(feedback), knowsFakeSymbol);
    }
};

TEST_F(ProfileFixture, FirstStartReadsDefaultsAndWritesTheStartDateOnce)
{
    auto first = make();
    EXPECT_EQ(first->name(), "");
    EXPECT_EQ(first->icon(), "camera.aperture");
    ASSERT_TRUE(settings->number("profileSince"));
    const double since = *settings->number("profileSince");
    EXPECT_DOUBLE_EQ(first->since().secondsSince1970, since);
    EXPECT_FALSE(settings->contains("profileName"));
    EXPECT_FALSE(settings->contains("profileIcon"));

    settings->setNumber("profileSince", 12345);
    EXPECT_DOUBLE_EQ(make()->since().secondsSince1970, 12345);
    EXPECT_DOUBLE_EQ(*settings->number("profileSince"), 12345);

    settings->setString("profileSince", "not a number");
    EXPECT_DOUBLE_EQ(make()->since().secondsSince1970, 0);
    EXPECT_EQ(settings->string("profileSince"), "not a number");
}

TEST_F(ProfileFixture, AnUnknownStoredIconShowsTheDefaultButStaysStored)
{
    settings->setString("profileIcon", "unknown.symbol");
    settings->setString("profileName", "Ana");
    auto profile = make();
    EXPECT_EQ(profile->icon(), "camera.aperture");
    EXPECT_EQ(profile->name(), "Ana");
    EXPECT_EQ(settings->string("profileIcon"), "unknown.symbol");
}

TEST_F(ProfileFixture, NameAndIconAreStoredOnEveryAssignmentAsAssigned)
{
    auto profile = make();
    for (const char* typed : {"A", "An", " Ana\n"}) {
        profile->setName(typed);
        EXPECT_EQ(settings->string("profileName"), typed);
    }
    profile->setIcon("sunset.fill");
    EXPECT_EQ(settings->string("profileIcon"), "sunset.fill");
    settings->remove("profileIcon");
    profile->setIcon("sunset.fill");
    EXPECT_EQ(settings->string("profileIcon"), "sunset.fill") << "the same icon is stored again";
    EXPECT_EQ(make()->name(), " Ana\n");
}

TEST_F(ProfileFixture, FinishingTheAskStepStoresTheAnswer)
{
    struct Case {
        const char* typed;
        bool keepName;
        const char* stored;
    };
    for (const Case& c : {Case{"  Ana \n", true, "Ana"}, Case{"Ana", false, ""}, Case{"   ", true, ""}}) {
        SCOPED_TRACE(c.typed);
        settings->removeAll();
        auto profile = make("maker@example.org");
        profile->setWelcoming(true);
        profile->setName(c.typed);
        profile->setIcon("moon.stars.fill");
        profile->finishWelcome(c.keepName);
        EXPECT_EQ(settings->string("profileName"), c.stored);
        EXPECT_EQ(settings->string("profileIcon"), "moon.stars.fill");
        EXPECT_EQ(settings->boolean("profileAsked"), true);
        EXPECT_TRUE(profile->welcoming());
        EXPECT_TRUE(profile->welcomeNote());

        // A second Return while the note shows changes nothing.
        profile->setName("Typed later");
        profile->finishWelcome(false);
        EXPECT_EQ(profile->name(), "Typed later");
        EXPECT_TRUE(profile->welcomeNote());
    }
}

TEST_F(ProfileFixture, FinishingOutsideTheWelcomeDoesNothing)
{
    auto profile = make();
    profile->setName(" Ana ");
    profile->finishWelcome(false);
    EXPECT_EQ(profile->name(), " Ana ");
    EXPECT_FALSE(settings->contains("profileAsked"));
}

TEST_F(ProfileFixture, TheAfterWelcomeStepRunsOnce045SecondsAfterTheEnd)
{
    for (const QString& feedback : {QString(), QStringLiteral("maker@example.org")}) {
        SCOPED_TRACE(feedback.toStdString());
        VirtualTime time;
        auto profile = make(feedback);
        int runs = 0;
        profile->setAfterWelcome([&runs] { ++runs; });
        profile->setWelcoming(true);
        profile->finishWelcome(true);
        if (!feedback.isEmpty()) {
            EXPECT_TRUE(profile->welcoming());
            time.advance(1.0);
            EXPECT_EQ(runs, 0) << "the note step is still shown";
            profile->endWelcome();
        }
        EXPECT_FALSE(profile->welcoming());
        EXPECT_FALSE(profile->welcomeNote());
        time.advance(0.43);
        EXPECT_EQ(runs, 0);
        time.advance(0.04);
        EXPECT_EQ(runs, 1);

        profile->endWelcome();
        profile->setWelcoming(true);
        profile->endWelcome();
        time.advance(1.0);
        EXPECT_EQ(runs, 1) << "the action is taken out when it is scheduled";
    }
}

TEST(IconCatalogue, KeepsOnlyKnownSymbolsInOrderAndEveryCategory)
{
    const auto categories = profile::knownIconCategories(knowsFakeSymbol);
    ASSERT_EQ(categories.size(), 6u);
    EXPECT_EQ(categories[0].title, "Cameras & gear");
    EXPECT_EQ(categories[0].symbols.size(), 12);
    EXPECT_EQ(categories[4].title, "Animals");
    EXPECT_FALSE(categories[4].symbols.contains("cat.fill"));
    EXPECT_EQ(categories[4].symbols.front(), "bird.fill");
    EXPECT_EQ(profile::knownWelcomeIcons(knowsFakeSymbol),
              (QStringList{"camera.aperture", "sunset.fill", "mountain.2.fill", "leaf.fill", "moon.stars.fill",
                           "figure.hiking"}));

    const auto none = profile::knownIconCategories([](const QString&) { return false; });
    ASSERT_EQ(none.size(), 6u);
    EXPECT_EQ(none[5].title, "Things you love");
    EXPECT_TRUE(none[5].symbols.isEmpty());
    EXPECT_EQ(profile::shownIcon("unknown.thing", knowsFakeSymbol), "camera.fill");
    EXPECT_EQ(profile::shownIcon("leaf.fill", knowsFakeSymbol), "leaf.fill");
}

} // namespace

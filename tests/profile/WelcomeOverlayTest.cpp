/*
 * Drives the welcome overlay through its ask step and its note step with simulated keys and
 * clicks, and checks what reaches the settings, the profile and the screen. A fixture wires an
 * in-memory store to a profile and the profile to an overlay inside a host window; setting the
 * profile to welcoming is what brings the overlay up. Animations and delayed steps run on virtual
 * time, so a test has to advance the clock before it looks at their results. Two tests at the end
 * cover the icon chooser and small icon helpers without the fixture.
 */
#include "profile/WelcomeOverlay.h"

#include "controls/AppearanceStyle.h"
#include "controls/FlatPopover.h"
#include "controls/Palette.h"
#include "controls/PopoverPresenter.h"
#include "controls/ReduceMotion.h"
#include "controls/Symbols.h"
#include "controls/WidgetHarness.h"
#include "core/settings/SettingsStore.h"
#include "profile/Avatar.h"
#include "profile/AvatarPicker.h"
#include "profile/IconChooser.h"
#include "profile/Profile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using controls::testing::VirtualTime;
using profile::Profile;
using profile::WelcomeOverlay;

// Passed to the profile as its test for usable symbols, so the icon rows depend on the symbols
// this build has.
bool knows(const QString& name) { return controls::hasSymbol(name); }

/// A window-sized host standing in for the main window's content, with the welcome over it.
struct WelcomeFixture : ::testing::Test {
    std::shared_ptr<core::SettingsStore> settings = core::SettingsStore::makeInMemory("welcome-test");
    VirtualTime time;
    std::unique_ptr<Profile> profile;
    // Declared after the profile and the settings so that it is destroyed before them: the
    // overlay, its child, goes while the profile it was built on still exists.
    QWidget window;
    // Owned by the window. It stays null until open() runs, and button(), title() and click() need
    // it set.
    WelcomeOverlay* overlay = nullptr;
    int feedbackMails = 0;
    int afterWelcome = 0;

    // Work the welcome left scheduled (the after-welcome step) runs before the fixture goes.
    ~WelcomeFixture() override { time.advance(1.0); }

    // Builds the whole chain and leaves the ask step showing. The callbacks are installed before
    // setWelcoming(true), and the half second afterwards is long enough for the name field to take
    // the focus, which happens at 0.25 s.
    void open(QString feedback = QStringLiteral("maker@example.org"))
    {
        profile = std::make_unique<Profile>(*settings, std::move(feedback), knows);
        window.resize(1100, 720);
        window.setAutoFillBackground(true);
        overlay = new WelcomeOverlay(*profile, &window);
        overlay->setSendFeedback([this] { ++feedbackMails; });
        window.show();
        // A widget reports keyboard focus only inside the active window, so the focus check on the
        // name field depends on this.
        QApplication::setActiveWindow(&window);
        profile->setAfterWelcome([this] { ++afterWelcome; });
        profile->setWelcoming(true);
        time.advance(0.5);
    }

    QAbstractButton* button(const char* name) const
    {
        return overlay->card() ? overlay->card()->findChild<QAbstractButton*>(name) : nullptr;
    }
    // More than one label of the card can be named "title", so the first one visible relative to
    // the card wins. The result is empty if none is; the card itself must exist.
    QString title() const
    {
        for (auto* label : overlay->card()->findChildren<QLabel*>("title"))
            if (label->isVisibleTo(overlay->card()))
                return label->text();
        return {};
    }
    // The fatal assertion leaves only this helper, so after a missing button is reported the
    // calling test carries on.
    void click(const char* name)
    {
        QAbstractButton* target = button(name);
        ASSERT_NE(target, nullptr) << name;
        QTest::mouseClick(target, Qt::LeftButton);
    }
};

TEST_F(WelcomeFixture, TheAskStepGreetsByNameAndStoresEveryEdit)
{
    open();
    ASSERT_TRUE(overlay->isVisible());
    ASSERT_NE(overlay->nameField(), nullptr);
    EXPECT_TRUE(overlay->nameField()->hasFocus()) << "the name field has the focus 0.25 s after the ask step shows";
    EXPECT_EQ(title(), "Welcome to Vellomarine");
    controls::testing::saveScreenshot(window, "welcome-ask-empty-light");

    // The leading spaces tell three behaviours apart: the setting keeps them while typing, the
    // greeting drops them at once, and Continue later stores the trimmed "Ana".
    QTest::keyClicks(overlay->nameField(), "  Ana");
    EXPECT_EQ(settings->string("profileName"), "  Ana") << "stored as typed";
    EXPECT_EQ(title(), "Hi, Ana!");
    auto* picker = overlay->card()->findChild<profile::AvatarPicker*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->cells().size(), 4) << "the welcome's row keeps only known symbols";
    QTest::mouseClick(picker->cells()[1], Qt::LeftButton);
    // The pick is stored before any virtual time passes; the cell and the avatars are looked at
    // after 0.6 s.
    EXPECT_EQ(settings->string("profileIcon"), "sunset.fill");
    time.advance(0.6);
    EXPECT_TRUE(picker->cells()[1]->isChosen());
    for (auto* avatar : overlay->card()->findChildren<profile::Avatar*>())
        EXPECT_EQ(avatar->icon(), "sunset.fill") << "every avatar of the card follows the pick";
    EXPECT_TRUE(controls::testing::hasContent(controls::testing::saveScreenshot(window, "welcome-ask-light")));

    click("continue");
    time.advance(0.5);
    EXPECT_EQ(settings->string("profileName"), "Ana");
    EXPECT_EQ(settings->boolean("profileAsked"), true);
    EXPECT_TRUE(profile->welcomeNote());
    EXPECT_EQ(title(), "Glad you're here, Ana.");
    controls::testing::saveScreenshot(window, "welcome-note-light");

    click("share");
    EXPECT_EQ(feedbackMails, 1);
    EXPECT_TRUE(profile->welcoming()) << "the welcome stays open while the mail is written";
    click("start");
    EXPECT_FALSE(profile->welcoming());
    // The two steps bracket the callback: it has not run 0.44 s after Start and has run once by
    // 0.46 s.
    time.advance(0.44);
    EXPECT_EQ(afterWelcome, 0);
    time.advance(0.02);
    EXPECT_EQ(afterWelcome, 1);
    EXPECT_FALSE(overlay->isVisible());
}

TEST_F(WelcomeFixture, ReduceMotionFadesInAFifthOfTheTimeAndTheCardStaysCentred)
{
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce);
        controls::setReduceMotionSetting(reduce);
        // Replacing the profile destroys the previous one, so the overlay of the previous round
        // must be gone by now; the delete at the end of the loop sees to that.
        profile = std::make_unique<Profile>(*settings, QString(), knows);
        window.resize(1100, 720);
        auto* shown = new WelcomeOverlay(*profile, &window);
        window.show();
        profile->setWelcoming(true);
        // This moment separates the two modes: at 0.16 s the reduced fade is complete, while the
        // normal one is still on its way.
        time.advance(0.16);
        if (reduce)
            EXPECT_DOUBLE_EQ(shown->presence(), 1.0);
        else
            EXPECT_LT(shown->presence(), 1.0);
        time.advance(0.3);
        // Resizing while the card is up checks that it is centred again, not just placed once. The
        // tolerance of 1 covers the rounding of integer rectangles.
        window.resize(900, 640);
        time.advance(0.1);
        ASSERT_NE(shown->card(), nullptr);
        EXPECT_NEAR(shown->card()->geometry().center().x(), window.width() / 2, 1);
        EXPECT_NEAR(shown->card()->geometry().center().y(), window.height() / 2, 1);
        profile->endWelcome();
        time.advance(0.5);
        EXPECT_FALSE(shown->isVisible());
        delete shown;
    }
    // The setting is shared by the whole process, so it is put back for the tests that follow.
    controls::setReduceMotionSetting(false);
}

TEST_F(WelcomeFixture, BothStepsInTheDarkAppearance)
{
    // The appearance and the palette are set before open(), so the overlay is built dark. Light is
    // restored at the end because the appearance outlives the fixture.
    controls::applyAppearance(controls::AppearanceMode::dark);
    window.setPalette(controls::darkPalette());
    open();
    QTest::keyClicks(overlay->nameField(), "Ana");
    EXPECT_TRUE(controls::testing::hasContent(controls::testing::saveScreenshot(window, "welcome-ask-dark")));
    click("continue");
    time.advance(0.5);
    controls::testing::saveScreenshot(window, "welcome-note-dark");
    controls::applyAppearance(controls::AppearanceMode::light);
}

TEST_F(WelcomeFixture, EscapeSkipsThenStartsAndBackdropClicksDoNothing)
{
    open();
    QTest::keyClicks(overlay->nameField(), "Ana");
    // One click lands in a corner of the backdrop, the other on the card's middle axis 60 pixels
    // down. Neither may end the welcome or move it to the note step.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(overlay->card(), Qt::LeftButton, {}, QPoint(overlay->card()->width() / 2, 60));
    EXPECT_TRUE(profile->welcoming());
    EXPECT_FALSE(profile->welcomeNote());

    QTest::keyClick(overlay->nameField(), Qt::Key_Escape);
    // Typing had already stored "Ana", so skipping has to overwrite the setting, not merely leave
    // it alone.
    EXPECT_EQ(settings->string("profileName"), "") << "Skip forgets the typed name";
    EXPECT_TRUE(profile->welcomeNote());
    time.advance(0.5);
    EXPECT_EQ(title(), "Glad you're here.");
    QTest::keyClick(overlay, Qt::Key_Return);
    EXPECT_FALSE(profile->welcoming());
}

TEST_F(WelcomeFixture, ReturnEndsTheAskStepOnceAndWithoutAnAddressTheWelcome)
{
    // The null string replaces the default address, so there is no one to send feedback to and
    // Return ends the welcome straight from the ask step.
    open(QString());
    QTest::keyClicks(overlay->nameField(), " Ana ");
    QTest::keyClick(overlay->nameField(), Qt::Key_Return);
    EXPECT_FALSE(profile->welcoming()) << "no note step without a feedback address";
    EXPECT_EQ(settings->string("profileName"), "Ana");
    time.advance(1.0);
    EXPECT_EQ(afterWelcome, 1);
    EXPECT_FALSE(overlay->isVisible());
}

TEST_F(WelcomeFixture, MoreOpensTheChooserAndEscapeClosesOnlyIt)
{
    open();
    click("more");
    time.advance(0.5);
    // The chooser and its popover are searched for from the window, not from the card.
    auto* chooser = window.findChild<profile::IconChooser*>();
    ASSERT_NE(chooser, nullptr);
    auto* popover = window.findChild<controls::FlatPopover*>();
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(popover->isShown());
    controls::testing::saveScreenshot(window, "welcome-chooser-light");

    const auto pickers = chooser->pickers();
    ASSERT_EQ(pickers.size(), 6);
    QTest::mouseClick(pickers[2]->cells()[0], Qt::LeftButton);
    // Compared with the cell's own symbol, so the test holds whichever symbol comes first in that
    // category.
    EXPECT_EQ(profile->icon(), pickers[2]->cells()[0]->symbol());
    EXPECT_TRUE(popover->isShown()) << "a pick keeps the chooser open";

    // The key goes to whichever widget has the focus, or to the overlay if none has. Here the same
    // key that skips the ask step must close just the popover.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : overlay, Qt::Key_Escape);
    time.advance(0.5);
    EXPECT_FALSE(popover->isShown());
    EXPECT_TRUE(profile->welcoming());
    EXPECT_FALSE(profile->welcomeNote());
}

TEST(IconChooserLook, ShowsEveryCategoryLightAndDark)
{
    auto settings = core::SettingsStore::makeInMemory("chooser-test");
    // The variable does not hide the namespace: a name in front of :: is looked up among
    // namespaces and types only, so profile::IconChooser below still works.
    Profile profile(*settings, {}, [](const QString& name) { return controls::hasSymbol(name); });
    profile.setIcon("sunset.fill");
    EXPECT_EQ(profile.iconCategories()[4].symbols, QStringList{"ladybug.fill"});
    for (auto mode : {controls::AppearanceMode::light, controls::AppearanceMode::dark}) {
        controls::applyAppearance(mode);
        QWidget card;
        card.setAutoFillBackground(true);
        QPalette palette = card.palette();
        // The fill is resolved for the card's own appearance, which is why applyAppearance comes
        // first in the loop.
        palette.setColor(QPalette::Window, controls::cardFill().resolve(controls::appearanceOf(&card)));
        card.setPalette(palette);
        auto* chooser = new profile::IconChooser(profile, &card);
        // The card has no layout, so it takes its size from the chooser's hint.
        card.resize(chooser->sizeHint());
        card.show();
        EXPECT_GE(chooser->width(), 368);
        EXPECT_TRUE(controls::testing::hasContent(controls::testing::saveScreenshot(
            card, mode == controls::AppearanceMode::dark ? "icon-chooser-dark" : "icon-chooser-light")));
    }
    controls::applyAppearance(controls::AppearanceMode::light);
}

TEST(IconCells, TooltipsAndRimWidths)
{
    EXPECT_EQ(profile::iconCellTooltip("camera.aperture"), "camera aperture");
    // Dots become spaces and a final ".fill" is dropped, while the number in the middle stays.
    EXPECT_EQ(profile::iconCellTooltip("mountain.2.fill"), "mountain 2");
    // The two widths fit 2% of the size with a floor of 0.75: 64 gives 1.28, but 36 would give
    // 0.72 and is raised.
    EXPECT_DOUBLE_EQ(profile::avatarRimWidth(36), 0.75);
    EXPECT_DOUBLE_EQ(profile::avatarRimWidth(64), 1.28);
}

} // namespace

/*
 * Drives the export sheet the way a user does, through its choices, fields, buttons and keys, and
 * checks what that leaves in the settings, the store's export request and the exporter. A fixture
 * supplies the root view, the store, the exporter and a virtual clock; openSheet puts up a sheet
 * for some photos, and cancelling or exporting takes it down. Fades and closings run on the
 * virtual clock, so the tests advance it before they read a settled state or open another sheet.
 */
#include "ExportViewsFixture.h"
#include "controls/AppearanceStyle.h"
#include "controls/FlatButton.h"
#include "controls/FlatSegmented.h"
#include "controls/QuietSlider.h"
#include "export_views/BoltExportButton.h"
#include "export_views/ExportOverlay.h"
#include "export_views/ExportSheet.h"
#include "platform/MainQueue.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

// The export sheet over the root view: what it stores, which options it offers, how it closes.

namespace {

namespace fs = std::filesystem;
using app_testing::ExportViewsFixture;
using exporting::ExportFormat;
using exporting::ExportSettings;

// Leaves `value` selected, which is what the callers here want; they drop the returned index. It
// chooses from segment 0 upwards until the selection matches, so the segments before the match are
// really chosen on the way, and `value` must be one the choice offers, since nothing else ends the
// loop.
int indexOf(controls::FlatSegmented& choice, const QVariant& value)
{
    for (int i = 0;; ++i) {
        choice.choose(i);
        if (choice.selection() == value)
            return i;
    }
}

// Three sheets in a row share one settings store: the first is edited and cancelled, the second is
// edited and exported, and the third shows what was kept.
TEST(ExportSheet, SettingsComeBackFromTheStoreOnlyAfterExport)
{
    ExportViewsFixture f;
    auto& sheet = f.openSheet(f.photos());
    EXPECT_EQ(sheet.settings(), ExportSettings::load(*f.harness.settings)) << "opens with the stored settings";

    indexOf(sheet.formatChoice(), int(ExportFormat::png));
    const fs::path out = f.harness.temp / "Exports";
    ExportViewsFixture::chooseFolder(sheet, out);
    EXPECT_EQ(sheet.destinationText().text().toStdString(), out.string());

    // Cancelled edits are lost: nothing is stored and the next sheet starts from the store.
    sheet.cancel();
    f.time.advance(0.4);
    // A missing key, not just unchanged values, shows that cancelling wrote nothing; the next
    // sheet then falls back to JPEG although PNG had been picked.
    EXPECT_FALSE(f.harness.settings->contains(exporting::kExportSettingsKey));
    auto& again = f.openSheet(f.photos());
    EXPECT_EQ(again.settings().format, ExportFormat::jpeg);

    indexOf(again.formatChoice(), int(ExportFormat::png));
    indexOf(again.resizeChoice(), true);
    again.longEdgeField().setText(QStringLiteral("100"));
    // QLineEdit::setText doesn't emit textEdited, which Qt keeps for the user's own edits, so the
    // signal is sent by hand to make the text count as typed.
    Q_EMIT again.longEdgeField().textEdited(QStringLiteral("100"));
    indexOf(again.borderChoice(), true);
    again.borderSlider().setValue(7);
    ExportViewsFixture::chooseFolder(again, out);
    again.exportPhotos();
    EXPECT_EQ(again.longEdgeField().text(), QStringLiteral("256")) << "a long edge under the range is clamped";

    // Starting from the defaults also proves that fields the test never touched, such as the
    // quality, are stored unchanged.
    ExportSettings expected = ExportSettings::defaults();
    expected.format = ExportFormat::png;
    expected.resize = true;
    expected.longEdge = 256;
    expected.border = true;
    expected.borderPercent = 7;
    expected.destination = out.string();
    // Read before the run has been driven to its end: the settings are stored when the export
    // starts, not when it finishes.
    EXPECT_EQ(ExportSettings::load(*f.harness.settings), expected);
    ASSERT_TRUE(f.runToEnd());
    f.time.advance(0.4);
    EXPECT_EQ(f.store->exportRequest(), std::nullopt) << "Export closes the sheet";
    EXPECT_EQ(f.root->exportOverlay()->sheet(), nullptr);

    auto& third = f.openSheet(f.photos());
    EXPECT_EQ(third.settings(), expected);
    EXPECT_EQ(third.formatChoice().selection(), QVariant(int(ExportFormat::png)));
    EXPECT_EQ(third.longEdgeField().text(), QStringLiteral("256"));
    EXPECT_EQ(third.borderText().text(), QStringLiteral("7%"));
}

TEST(ExportSheet, TheFormatDecidesWhetherQualityApplies)
{
    struct Case {
        ExportFormat format;
        bool lossy;
    };
    const Case cases[] = {{ExportFormat::jpeg, true}, {ExportFormat::heic, true}, {ExportFormat::tiff, false},
                          {ExportFormat::png, false}};
    ExportViewsFixture f;
    auto& sheet = f.openSheet(f.photos());
    // The fraction tells truncation from rounding: 72.6 must read 72, where rounding would give
    // 73. The value is set once, so it must also survive the format changes in the loop.
    sheet.qualitySlider().setValue(72.6);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(exporting::rawValue(c.format)));
        indexOf(sheet.formatChoice(), int(c.format));
        // Lets the quality row's fade finish, so that the opacity is read at its end value of 1 or
        // 0.35 and not in between.
        f.time.advance(0.4);
        EXPECT_EQ(sheet.qualitySlider().isEnabled(), c.lossy);
        EXPECT_EQ(sheet.qualityText().text(), c.lossy ? QStringLiteral("72") : QStringLiteral("\u2014")) << "truncated";
        EXPECT_NEAR(sheet.qualityOpacity(), c.lossy ? 1.0 : 0.35, 1e-6);
        EXPECT_FALSE(sheet.sizeHintText().text().isEmpty());
    }
}

TEST(ExportSheet, OptionalControlsFollowTheirChoices)
{
    ExportViewsFixture f;
    auto& sheet = f.openSheet(f.photos());
    EXPECT_FALSE(sheet.longEdgeField().isVisible()) << "resize is off by default";
    indexOf(sheet.resizeChoice(), true);
    EXPECT_TRUE(sheet.longEdgeField().isVisible());

    EXPECT_FALSE(sheet.borderSlider().isVisible());
    indexOf(sheet.borderChoice(), true);
    EXPECT_TRUE(sheet.borderSlider().isVisible());
    EXPECT_EQ(sheet.borderSlider().minimum(), 1);
    EXPECT_EQ(sheet.borderSlider().maximum(), 20);
    // With no step the slider can hold 12.5, a value halfway between two whole percentages. It
    // must read 13%; rounding halves to even would give 12%.
    sheet.borderSlider().setStep(0);
    sheet.borderSlider().setValue(12.5);
    EXPECT_EQ(sheet.borderText().text(), QStringLiteral("13%")) << "halves round away from zero";
}

TEST(ExportSheet, TitleAndButtonNameThePhotos)
{
    ExportViewsFixture f;
    const auto photos = f.photos();
    ASSERT_EQ(photos.size(), 2u);
    auto& one = f.openSheet({photos.front()});
    EXPECT_EQ(one.title(), QStringLiteral("Export \u201C%1\u201D").arg(QString::fromStdString(photos.front().name)));
    EXPECT_EQ(one.exportButton().text(), QStringLiteral("Export"));
    one.cancel();
    f.time.advance(0.4);
    auto& two = f.openSheet(photos);
    EXPECT_EQ(two.title(), QStringLiteral("Export 2 Photos"));
    EXPECT_EQ(two.exportButton().text(), QStringLiteral("Export 2"));

    // Each time the pointer comes onto the button its bolt strikes once more.
    for (int entries = 1; entries <= 2; ++entries) {
        // The events are sent straight to the button, so the real pointer's place doesn't matter.
        // The count is read after the leave, which shows that entering adds one strike and leaving
        // adds none.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(&two.exportButton(), &enter);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&two.exportButton(), &leave);
        EXPECT_EQ(two.exportButton().strikes(), entries);
    }
}

TEST(ExportSheet, ItemsCarryTheLibrarysRecipeOrTheDefault)
{
    ExportViewsFixture f;
    const auto photos = f.photos();
    core::Adjustments edited;
    edited.exposure = 1.5;
    // Only the second photo gets an edit, so the first must come out with default adjustments, and
    // the items must keep the order of the photos.
    f.store->commitEdit({{photos[1].url, edited}});
    platform::mainQueue().drain();
    const auto items = export_views::ExportSheet::exportItems(photos, *f.store);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].photo.url, photos[0].url);
    EXPECT_EQ(items[0].recipe, core::Adjustments{});
    EXPECT_EQ(items[1].recipe, edited);
}

TEST(ExportSheet, BackdropKeysAndCardCloseOnlyAsTheyShould)
{
    struct Case {
        const char* name;
        std::function<void(ExportViewsFixture&, export_views::ExportSheet&)> act;
        bool closes;
    };
    // Ten pixels in from the window's bottom left corner, clear of the card. The point is in the
    // root's coordinates and is passed on unchanged as the position in the child found there,
    // which is right as long as that child starts at the root's origin.
    const auto backdropPoint = [](ExportViewsFixture& f) { return QPoint(10, f.root->height() - 10); };
    const Case cases[] = {
        {"left click on the backdrop",
         [&](ExportViewsFixture& f, auto&) { QTest::mouseClick(f.root->childAt(backdropPoint(f)), Qt::LeftButton, {}, backdropPoint(f)); },
         true},
        {"right click on the backdrop",
         [&](ExportViewsFixture& f, auto&) { QTest::mouseClick(f.root->childAt(backdropPoint(f)), Qt::RightButton, {}, backdropPoint(f)); },
         false},
        {"click on the card's empty part",
         [](ExportViewsFixture& f, auto&) { QTest::mouseClick(f.root->exportOverlay()->card(), Qt::LeftButton, {}, QPoint(40, 40)); },
         false},
        {"Escape", [](ExportViewsFixture&, auto& sheet) { QTest::keyClick(&sheet, Qt::Key_Escape); }, true},
        {"Cancel", [](ExportViewsFixture&, auto& sheet) { QTest::mouseClick(&sheet.cancelButton(), Qt::LeftButton); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so a sheet closed or left open by one doesn't carry over to
        // the next.
        ExportViewsFixture f;
        auto& sheet = f.openSheet(f.photos());
        c.act(f, sheet);
        platform::mainQueue().drain();
        f.time.advance(0.4);
        // The request and the overlay must agree: both are gone after a closing action, and both
        // remain after one that doesn't close.
        EXPECT_EQ(f.store->exportRequest().has_value(), !c.closes);
        EXPECT_EQ(f.root->exportOverlay()->isVisible(), !c.closes);
        EXPECT_FALSE(f.harness.settings->contains(exporting::kExportSettingsKey)) << "nothing is stored";
        EXPECT_FALSE(f.exporter.running());
    }
}

TEST(ExportSheet, ReturnAndExportDoNothingWhileARunGoesOn)
{
    // Locals are destroyed in reverse order, so declaring this before the fixture keeps it alive
    // until the exporter is gone.
    app_testing::HeldWriter held; // outlives the run's workers
    ExportViewsFixture f;
    f.exporter.setPhotoWriter(held.writer());
    ExportSettings settings = ExportSettings::defaults();
    settings.destination = (f.harness.temp / "Busy").string();
    // Started directly on the exporter, without a sheet, so that the sheet opened next finds a run
    // already going. The held writer keeps that run from finishing meanwhile.
    f.exporter.start(export_views::ExportSheet::exportItems(f.photos(), *f.store), settings, {});
    ASSERT_TRUE(f.exporter.running());
    auto& sheet = f.openSheet(f.photos());
    EXPECT_FALSE(sheet.exportButton().isEnabled());
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_TRUE(f.store->exportRequest().has_value()) << "Return is ignored during a run";
    EXPECT_FALSE(f.harness.settings->contains(exporting::kExportSettingsKey));
    // Cancelled while the writes are still held, then released so that the waiting workers can
    // return and the run can end.
    f.exporter.cancel();
    held.release();
    ASSERT_TRUE(f.runToEnd());
    // The same sheet is still open, and its button comes back by itself once the run is over.
    EXPECT_TRUE(sheet.exportButton().isEnabled());
}

TEST(ExportSheet, ScreenshotsInLightAndDark)
{
    using controls::AppearanceMode;
    for (const auto mode : {AppearanceMode::light, AppearanceMode::dark}) {
        // Applied before the fixture is built, so the widgets are created in the mode being
        // pictured.
        controls::applyAppearance(mode);
        ExportViewsFixture f;
        auto& sheet = f.openSheet(f.photos());
        indexOf(sheet.resizeChoice(), true);
        indexOf(sheet.borderChoice(), true);
        f.time.advance(0.5);
        const QString name = mode == AppearanceMode::dark ? QStringLiteral("export-sheet-dark") : QStringLiteral("export-sheet");
        EXPECT_TRUE(controls::testing::hasContent(controls::testing::saveScreenshot(*f.root, name)));

        // A lossless format fades the quality; without a border its choice stays leading.
        indexOf(sheet.formatChoice(), int(ExportFormat::tiff));
        indexOf(sheet.borderChoice(), false);
        f.time.advance(0.5);
        EXPECT_TRUE(controls::testing::hasContent(controls::testing::saveScreenshot(*f.root, name + QStringLiteral("-lossless"))));
    }
    // The appearance is shared by the whole process, so it is put back for the tests that run
    // afterwards.
    controls::applyAppearance(AppearanceMode::system);
}

} // namespace

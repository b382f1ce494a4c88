// The export's pill and the notice pill are drawn above the window's overlays: an export started
// from the sheet opened over the profile page shows its progress and then its result over the
// page, and an overlay opened while a pill shows goes beneath it.
#include "ExportViewsFixture.h"
#include "OverlayPlaces.h"
#include "app/RootView.h"
#include "controls/NoticePill.h"
#include "export/Exporter.h"
#include "export_views/ExportOverlay.h"
#include "export_views/ExportSheet.h"
#include "export_views/ExportStatus.h"
#include "library/LibraryStore.h"
#include "library/Notice.h"
#include "platform/MainQueue.h"

#include <QApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using export_views::ExportStatus;
using overlay_testing::coverOf;
using overlay_testing::describe;
using overlay_testing::isInside;
using overlay_testing::Overlay;
using overlay_testing::Place;

const Overlay& overlayNamed(const std::string& name)
{
    const auto& overlays = overlay_testing::commonOverlays();
    const auto found = std::ranges::find_if(overlays, [&](const Overlay& o) { return o.name == name; });
    EXPECT_NE(found, overlays.end()) << name;
    return *found;
}

/// The window as the screen shows it, once the pending paints have reached it (a widget shown
/// again paints on the second pass).
QImage screenOf(QWidget& window)
{
    platform::mainQueue().drain();
    QApplication::processEvents();
    QApplication::processEvents();
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

/// The pixels of `place` that differ between two shots.
int changed(const QImage& a, const QImage& b, const QRect& place)
{
    int count = 0;
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int difference = std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            count += difference > 6 ? 1 : 0;
        }
    return count;
}

class PillsAboveOverlays : public ::testing::Test {
protected:
    PillsAboveOverlays() { p.w.shell().exporter().setPhotoWriter(held.writer()); }
    ~PillsAboveOverlays() override { held.release(); }

    ExportStatus& status() { return *p.w.root().exportStatus(); }

    /// Where `pill` draws, in the window: for the export's strip, what of it takes clicks; for
    /// the notice's, its centred pill.
    QRect placeOf(QWidget& pill)
    {
        QRect own = status().mask().boundingRect();
        if (&pill != &status()) {
            own = pill.rect();
            own.setWidth(pill.sizeHint().width());
            own.moveCenter(pill.rect().center());
        }
        return own.translated(pill.mapTo(&p.window(), QPoint()));
    }

    /// The pill is what the user sees at its place: nothing of the window lies above it there,
    /// the window's topmost widget at its centre is inside it, and hiding it changes a good
    /// part of its pixels on the screen.
    void expectOnTop(QWidget& pill, const char* what)
    {
        SCOPED_TRACE(what);
        ASSERT_TRUE(pill.isVisible());
        EXPECT_EQ(coverOf(p, pill), "");
        const QRect place = placeOf(pill);
        ASSERT_FALSE(place.isEmpty());
        if (&pill == &status()) {
            QWidget* hit = p.window().childAt(place.center());
            EXPECT_TRUE(isInside(&pill, hit)) << describe(hit) << " is on top at the pill's centre";
        }
        const QImage shown = screenOf(p.window());
        pill.hide();
        const QImage hidden = screenOf(p.window());
        pill.show();
        EXPECT_GT(changed(shown, hidden, place), place.width() * place.height() / 10) << "the pill shows";
    }

    app_testing::HeldWriter held; // outlives the run's workers
    Place p{false};
};

TEST_F(PillsAboveOverlays, AnExportStartedOverTheProfilePageShowsItsPillsAboveThePage)
{
    const Overlay& page = overlayNamed("profile page");
    const Overlay& sheet = overlayNamed("export sheet");
    ASSERT_NO_FATAL_FAILURE(page.open(p));
    ASSERT_NO_FATAL_FAILURE(sheet.open(p));
    auto* overlay = p.w.root().exportOverlay();
    ASSERT_NE(sheet.shown(p), nullptr);
    EXPECT_EQ(coverOf(p, *overlay), "") << "the sheet opens above the page";
    app_testing::ExportViewsFixture::chooseFolder(*overlay->sheet(), p.w.photos().parent_path() / "Exports");
    p.type(Qt::Key_Return);
    p.settle();

    ASSERT_EQ(sheet.shown(p), nullptr) << "Return exports and closes the sheet";
    ASSERT_NE(page.shown(p), nullptr) << "the page shows again";
    ASSERT_TRUE(p.w.shell().exporter().running());
    ASSERT_EQ(status().shown(), ExportStatus::Shown::progress);
    expectOnTop(status(), "the progress, held running");

    held.release();
    ASSERT_TRUE(testing_support::drainUntil([&] { return !p.w.shell().exporter().running(); }));
    p.settle();
    ASSERT_EQ(status().shown(), ExportStatus::Shown::result);
    ASSERT_NE(page.shown(p), nullptr);
    expectOnTop(status(), "the result");

    // A notice comes above the page too, and an overlay opened now goes beneath both pills.
    p.w.shell().library().notice().show(QStringLiteral("Adjustments copied"));
    p.settle();
    controls::NoticePill& notice = p.w.root().noticePill();
    expectOnTop(notice, "the notice over the page");
    ASSERT_NO_FATAL_FAILURE(sheet.open(p));
    ASSERT_NE(sheet.shown(p), nullptr);
    EXPECT_TRUE(isInside(overlay, QApplication::focusWidget())) << "the sheet opened later has the keys";
    expectOnTop(status(), "the result over the sheet opened later");
    expectOnTop(notice, "the notice over the sheet opened later");
}

TEST_F(PillsAboveOverlays, APillThatDrawsNothingCoversNoOverlay)
{
    // Before any export and notice, and after both have gone, the pills hide.
    controls::NoticePill& notice = p.w.root().noticePill();
    EXPECT_FALSE(notice.isVisible());
    EXPECT_FALSE(status().isVisible());
    p.w.shell().library().notice().show(QStringLiteral("Adjustments copied"));
    p.settle();
    EXPECT_TRUE(notice.isVisible());
    p.time.advance(library::Notice::kShownSeconds);
    p.settle();
    EXPECT_FALSE(notice.isVisible()) << "hidden once faded out";

    const Overlay& page = overlayNamed("profile page");
    ASSERT_NO_FATAL_FAILURE(page.open(p));
    EXPECT_EQ(coverOf(p, *page.shown(p)), "");
}

} // namespace

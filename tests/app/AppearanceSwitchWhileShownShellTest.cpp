// A switch of appearance while a view is shown leaves it exactly as it looks opened afresh in the
// new appearance: no colour is taken once and kept. For every view that paints text or fills, the
// program is started in one appearance, the view opened and switched to the other; a second
// program started in the other appearance opens the same view; the two pictures of the window
// must agree pixel for pixel, both ways round.
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "app/SettingsWindow.h"
#include "browser/GridTools.h"
#include "browser/PhotoGridView.h"
#include "browser/preview/PreviewModel.h"
#include "browser/preview/QuickPreview.h"
#include "controls/FlatPopover.h"
#include "controls/ToolbarButtons.h"
#include "core/Sidecar.h"
#include "controls/WidgetHarness.h"
#include "editor/EditorModel.h"
#include "canvas/CanvasView.h"
#include "editor/LibraryEditor.h"
#include "editor_views/EditorScreen.h"
#include "editor_views/PhotoInfoView.h"
#include "library/LibraryStore.h"
#include "library/Notice.h"
#include "platform/MainQueue.h"
#include "profile/page/ProfilePage.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

namespace {

using app_testing::ShellWindow;
using controls::testing::VirtualTime;
using library::AppearanceMode;

/// Runs time on until fades, slides and springs begun by the last step have ended.
void settle(VirtualTime& time)
{
    for (int i = 0; i < 40; ++i) {
        time.advance(0.02);
        QCoreApplication::processEvents();
    }
    platform::mainQueue().drain();
}

/// Picks the menu bar's item titled `title`, as a click on it would.
void pickMenuItem(ShellWindow& w, const QString& title)
{
    for (QAction* menu : w.shell().window().menuBar()->actions()) {
        for (QAction* item : menu->menu()->actions()) {
            if (item->text() == title) {
                ASSERT_TRUE(item->isEnabled()) << title.toStdString();
                item->trigger();
                platform::mainQueue().drain();
                return;
            }
        }
    }
    FAIL() << "no menu item " << title.toStdString();
}

void selectFirstPhoto(ShellWindow& w)
{
    const auto url = w.shell().library().visible().at(0).url;
    w.shell().library().select({url}, url);
    platform::mainQueue().drain();
}

void openEditor(ShellWindow& w, VirtualTime& time)
{
    w.openInEditor(0);
    editor::EditorModel& model = *editor::LibraryEditor::modelOf(w.shell().library());
    // The inspector's notes show once loading ends, which a loaded machine reaches late: the
    // picture is of the editor with its photo loaded, as the user comes to see it.
    ASSERT_TRUE(testing_support::drainUntil([&] {
        time.advance(1.0 / 60);
        return model.status().imageSize()[0] > 0 && !model.status().isLoading();
    }));
    ASSERT_TRUE(w.waitForEditorPictures(time));
}

struct View {
    const char* name;
    bool inEditor;
    /// Opens the view in a shown window, by the user's own routes.
    std::function<void(ShellWindow&, VirtualTime&)> open;
    /// Its settings window instead of the main window.
    bool inSettings = false;
    /// Its popover's content alone: on a busy machine the faint outer ring of this popover's
    /// shadow came out one level apart between two programs, with the same geometry and colours
    /// (the card and shadow themselves are compared in the filter and sort rows).
    bool popoverContent = false;
};

const View kViews[] = {
    {"library", false, [](ShellWindow&, VirtualTime&) {}},
    {"filter", false,
     [](ShellWindow& w, VirtualTime&) {
         auto* tools = w.shell().window().toolbar().findChild<browser::GridTools*>();
         ASSERT_NE(tools, nullptr);
         QTest::mouseClick(&tools->filterButton(), Qt::LeftButton);
     }},
    {"sort", false,
     [](ShellWindow& w, VirtualTime&) {
         auto* tools = w.shell().window().toolbar().findChild<browser::GridTools*>();
         ASSERT_NE(tools, nullptr);
         QTest::mouseClick(&tools->sortButton(), Qt::LeftButton);
     }},
    {"info", false,
     [](ShellWindow& w, VirtualTime&) {
         selectFirstPhoto(w);
         pickMenuItem(w, QStringLiteral("Get Info"));
         // The details are read on another thread; the popover grows to hold them.
         ASSERT_TRUE(testing_support::drainUntil([&] {
             const controls::FlatPopover* popover = w.gridView().infoPopover();
             const auto* view = popover ? qobject_cast<editor_views::PhotoInfoView*>(popover->content()) : nullptr;
             return view && view->info().has_value();
         }));
     },
     false, true},
    {"export", false,
     [](ShellWindow& w, VirtualTime&) {
         selectFirstPhoto(w);
         pickMenuItem(w, QStringLiteral("Export…"));
     }},
    {"preview", false,
     [](ShellWindow& w, VirtualTime&) {
         selectFirstPhoto(w);
         w.focusGrid();
         QTest::keyClick(&w.gridView(), Qt::Key_Space);
         // The sharp picture replaces the quick one when it is ready, on another thread.
         ASSERT_TRUE(testing_support::drainUntil([&] {
             const browser::PreviewModel* model = w.shell().quickPreview().model();
             return model && model->isSharp();
         }));
     }},
    {"notice", false, [](ShellWindow& w, VirtualTime&) { w.shell().library().notice().show(QStringLiteral("Adjustments copied")); }},
    {"profile", false,
     [](ShellWindow& w, VirtualTime& time) {
         // The page is the process's one and keeps the last program's figures: it shows this
         // library's once they are counted, on another thread.
         const profile::ProfilePage& page = profile::ProfilePage::shared();
         const std::int64_t counted = page.revision();
         pickMenuItem(w, QStringLiteral("Your Profile…"));
         ASSERT_TRUE(testing_support::drainUntil([&] {
             time.advance(0.05);
             return page.isOpen() && page.revision() > counted;
         }));
     }},
    {"settings", false, [](ShellWindow& w, VirtualTime&) { w.shell().showSettings(); }, true},
    {"editor", true, [](ShellWindow&, VirtualTime&) {}},
};

/// Names a row in test output by its view rather than its bytes.
void PrintTo(const View& view, std::ostream* out) { *out << view.name; }

std::string lookName(AppearanceMode mode) { return mode == AppearanceMode::dark ? "dark" : "light"; }

struct Pictures {
    QImage opened;   ///< in the appearance the program started in
    QImage switched; ///< after the switch to the other one
    /// The editor canvas's rectangle (window pixels), empty without one. Its frames are rendered
    /// on worker threads, at a quality that depends on their timing, in a grey that is the same
    /// in either appearance: the comparison leaves it out, and the wait for the photo checks it.
    QRect canvas;
};

QImage grabView(ShellWindow& w, const View& view)
{
    QWidget* target = &w.shell().window();
    if (view.inSettings)
        target = w.shell().settingsWindow();
    if (view.popoverContent)
        target = w.gridView().infoPopover() ? w.gridView().infoPopover()->content() : nullptr;
    return target ? target->grab().toImage() : QImage();
}

/// The sample photos, copied once: both programs show the very same files (their paths and
/// dates appear in the information panel).
struct SharedPhotos {
    SharedPhotos()
    {
        std::filesystem::create_directories(folder);
        for (const char* name : {"pentax_ist_d.jpg", "sony_dsc_h9.jpg"})
            std::filesystem::copy_file(std::filesystem::path(VELLOMARINE_TESTDATA) / "jpeg" / name, folder / name);
    }
    /// Forgets what the last program kept beside the photos (the edits of a mask made there).
    void forgetEdits() const { std::filesystem::remove_all(core::Sidecar().fileFor(folder / "any.jpg").parent_path()); }

    testing_support::TempFolder temp;
    std::filesystem::path folder = temp / "Photos";
};

/// Starts the program in `startsIn`, opens `view`, then switches to the other appearance.
Pictures openAndSwitch(const View& view, const SharedPhotos& photos, AppearanceMode startsIn)
{
    const AppearanceMode other = startsIn == AppearanceMode::dark ? AppearanceMode::light : AppearanceMode::dark;
    VirtualTime time;
    photos.forgetEdits();
    ShellWindow w(photos.folder, startsIn);
    EXPECT_TRUE(w.waitForGridPictures());
    if (view.inEditor)
        openEditor(w, time);
    view.open(w, time);
    settle(time);
    Pictures pictures;
    pictures.opened = grabView(w, view);

    const QString base = QStringLiteral("app-switch-%1-%2").arg(view.name, QString::fromStdString(lookName(startsIn)));
    pictures.opened.save(QStringLiteral(VELLOMARINE_ARTIFACTS_DIR "/") + base + QStringLiteral(".png"));

    w.useAppearance(other == AppearanceMode::dark);
    // The canvas draws its frame anew; the wait ends when the photo is back, fitted.
    if (view.inEditor) {
        EXPECT_TRUE(w.waitForEditorPictures(time));
    }
    settle(time);
    pictures.switched = grabView(w, view);
    if (view.inEditor) {
        QWidget& canvas = w.root().editorScreen()->canvasView();
        const double scale = pictures.switched.devicePixelRatio();
        pictures.canvas = QRect(canvas.mapTo(&w.shell().window(), QPoint(0, 0)) * scale, canvas.size() * scale);
    }

    pictures.switched.save(QStringLiteral(VELLOMARINE_ARTIFACTS_DIR "/") + base + QStringLiteral("-to-")
                           + QString::fromStdString(lookName(other)) + QStringLiteral(".png"));
    // The profile page is the process's one; the next program starts without it.
    profile::ProfilePage::shared().close();
    settle(time);
    return pictures;
}

/// Whether two pixels show one colour. An anti-aliased edge repainted under another clip (a
/// part of the window updated alone) may round a level apart; a colour left from the other
/// appearance lies far further.
bool sameColour(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 && std::abs(qBlue(a) - qBlue(b)) <= 2;
}

/// Expects `switched` to be `afresh`, pixel for pixel (but for rounding); where not, saves a
/// picture of the differing pixels (red) over a faded `afresh`.
void expectSamePicture(const QImage& switched, const QImage& afresh, const QRect& canvas, const std::string& name)
{
    SCOPED_TRACE(name);
    ASSERT_FALSE(afresh.isNull());
    ASSERT_EQ(switched.size(), afresh.size());
    const QImage a = switched.convertToFormat(QImage::Format_RGB32);
    const QImage b = afresh.convertToFormat(QImage::Format_RGB32);
    QImage diff = b.copy();
    QPainter fade(&diff);
    fade.fillRect(diff.rect(), QColor(255, 255, 255, 200));
    fade.end();
    int differing = 0;
    QRect where;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (sameColour(a.pixel(x, y), b.pixel(x, y)) || canvas.contains(x, y))
                continue;
            ++differing;
            where |= QRect(x, y, 1, 1);
            diff.setPixel(x, y, qRgb(255, 0, 0));
        }
    }
    if (differing > 0)
        diff.save(QStringLiteral(VELLOMARINE_ARTIFACTS_DIR "/app-switch-") + QString::fromStdString(name)
                  + QStringLiteral("-differs.png"));
    EXPECT_EQ(differing, 0) << "pixels differ within x " << where.left() << "–" << where.right() << ", y "
                            << where.top() << "–" << where.bottom();
}

class AppearanceSwitchWhileShown : public testing::TestWithParam<View> {};

TEST_P(AppearanceSwitchWhileShown, LooksExactlyAsOpenedAfreshInTheNewAppearance)
{
    const View& view = GetParam();
    const SharedPhotos photos;
    const Pictures fromLight = openAndSwitch(view, photos, AppearanceMode::light);
    const Pictures fromDark = openAndSwitch(view, photos, AppearanceMode::dark);
    ASSERT_TRUE(controls::testing::hasContent(fromLight.opened));
    ASSERT_EQ(fromLight.canvas, fromDark.canvas);
    expectSamePicture(fromLight.switched, fromDark.opened, fromLight.canvas, std::string(view.name) + "-light-to-dark");
    expectSamePicture(fromDark.switched, fromLight.opened, fromLight.canvas, std::string(view.name) + "-dark-to-light");
}

INSTANTIATE_TEST_SUITE_P(Views, AppearanceSwitchWhileShown, testing::ValuesIn(kViews),
                         [](const testing::TestParamInfo<View>& info) { return std::string(info.param.name); });

} // namespace

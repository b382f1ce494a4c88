// The photo information panel in the real window, over a photo whose Copyright runs to 10 200
// characters and whose shutter time is 1/28571 s: the editor's Info popover and the grid's Get
// Info stay inside the window below its toolbar, the long value keeps to a few lines, the File
// section's button can be scrolled to and clicked, and the shutter tile shows its whole text.
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "browser/GridScreen.h"
#include "browser/PhotoGridView.h"
#include "controls/FlatButton.h"
#include "controls/FlatPopover.h"
#include "controls/PopoverPresenter.h"
#include "controls/WidgetHarness.h"
#include "controls/WrappedText.h"
#include "editor_views/EditorInfo.h"
#include "editor_views/EditorScreen.h"
#include "editor_views/LeadingTools.h"
#include "editor_views/PhotoInfoParts.h"
#include "editor_views/PhotoInfoView.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using editor_views::PhotoInfoView;

constexpr const char* kSample = "pentax_ist_d.jpg";

/// 10 200 characters of a licence pasted into the Copyright field.
std::string longCopyright()
{
    const std::string sentence = "(c) 2024 A. Photographer. All rights reserved; no reuse without written permission. ";
    std::string text;
    while (text.size() < 10'200)
        text += sentence;
    text.resize(10'200);
    return text;
}

/// The sample with the long Copyright and a shutter time of 1/28571 s written into its EXIF.
void writeLongCopyright(const fs::path& folder)
{
    auto image = Exiv2::ImageFactory::open((folder / kSample).string());
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    exif["Exif.Image.Copyright"] = longCopyright();
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 28571);
    image->setExifData(exif);
    image->writeMetadata();
}

struct LongCopyright {
    LongCopyright() : w({kSample}, writeLongCopyright) {}

    QWidget& window() { return w.shell().window(); }

    /// Lets the popover's fade-in finish.
    static void settle()
    {
        controls::testing::VirtualTime time;
        time.advance(0.5);
        QCoreApplication::processEvents();
    }

    /// The panel keeps inside the window, below the menu bar and the toolbar; the Copyright row
    /// keeps to six lines but holds the whole text; the shutter tile shows "1/28571 s" whole;
    /// the File section's button, scrolled to, is what a click there reaches.
    void expectReachable(controls::FlatPopover& popover, PhotoInfoView& view)
    {
        const QRectF frame = *popover.frameForContent();
        const QRectF area = controls::popoverArea(window());
        EXPECT_GE(frame.top(), area.top()) << "never over the menu bar or the toolbar";
        EXPECT_LE(frame.bottom(), window().height());
        EXPECT_GT(area.top(), 0);
        EXPECT_EQ(view.height(), qRound(frame.height()));

        auto* copyright = view.findChild<QWidget*>(QStringLiteral("Copyright"));
        ASSERT_NE(copyright, nullptr);
        auto* value = copyright->findChild<QLabel*>(QStringLiteral("value"));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->property(editor_views::kFullTextProperty).toString().size(), 10'200);
        EXPECT_LE(value->height(), qCeil(6 * QFontMetricsF(value->font()).lineSpacing()) + 4);
        EXPECT_TRUE(value->text().endsWith(QStringLiteral("\u2026")));

        auto* headline = view.findChild<editor_views::InfoHeadline*>();
        ASSERT_NE(headline, nullptr);
        EXPECT_EQ(headline->paintedValue(1), QStringLiteral("1/28571 s"));

        auto* button =
            view.findChild<controls::FlatButton*>(QString::fromLatin1(PhotoInfoView::kShowInFileManager));
        ASSERT_NE(button, nullptr);
        QScrollBar& bar = *view.body().verticalScrollBar();
        bar.setValue(bar.maximum()); // the user scrolls to the end, if there is more
        QCoreApplication::processEvents();
        const QPoint centre = button->mapTo(&window(), button->rect().center());
        EXPECT_TRUE(frame.contains(centre));
        QWidget* hit = window().childAt(centre);
        EXPECT_TRUE(hit == button || button->isAncestorOf(hit));
        std::vector<fs::path> revealed;
        view.showInFiles = [&](const fs::path& file) {
            revealed.push_back(file);
            return true;
        };
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(revealed, std::vector<fs::path>{w.photos() / kSample});
    }

    app_testing::ShellWindow w;
};

TEST(PhotoInfoPanel, ALongCopyrightKeepsTheEditorsPanelInsideTheWindow)
{
    LongCopyright s;
    s.w.openInEditor(0);
    QTest::mouseClick(&s.w.root().editorScreen()->leadingTools().infoButton(), Qt::LeftButton);
    auto* popover = controls::ToolbarPopover::info().popover();
    ASSERT_TRUE(popover && popover->isShown());
    auto* view = qobject_cast<editor_views::EditorInfo*>(popover->content())->view();
    ASSERT_TRUE(testing_support::drainUntil([&] { return view->info().has_value(); }));
    s.settle();
    s.expectReachable(*popover, *view);

    view->body().verticalScrollBar()->setValue(0);
    for (const bool dark : {false, true}) {
        s.w.useAppearance(dark);
        s.settle();
        controls::testing::VirtualTime time;
        ASSERT_TRUE(s.w.waitForEditorPictures(time));
        EXPECT_TRUE(controls::testing::hasContent(controls::testing::saveScreenshot(
            s.window(), dark ? QStringLiteral("app-photo-info-long-copyright-dark")
                             : QStringLiteral("app-photo-info-long-copyright"))));
    }
}

TEST(PhotoInfoPanel, ALongCopyrightKeepsGetInfoInTheGridInsideTheWindow)
{
    LongCopyright s;
    s.w.shell().library().requestInfo(s.w.shell().library().visible().front());
    auto& grid = s.w.gridView();
    ASSERT_TRUE(testing_support::drainUntil([&] { return grid.infoPopover() != nullptr; }));
    auto* view = qobject_cast<PhotoInfoView*>(grid.infoPopover()->content());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(testing_support::drainUntil([&] { return view->info().has_value(); }));
    s.settle();
    s.expectReachable(*grid.infoPopover(), *view);
    ASSERT_TRUE(s.w.waitForGridPictures());
    EXPECT_TRUE(controls::testing::hasContent(
        controls::testing::saveScreenshot(s.window(), QStringLiteral("app-grid-info-long-copyright"))));

    // The window at its smallest shortens the panel with it; the body then scrolls, and the
    // button is still reachable.
    s.window().resize(960, 620);
    QCoreApplication::processEvents();
    EXPECT_GT(view->body().verticalScrollBar()->maximum(), 0) << "the body scrolls";
    s.expectReachable(*grid.infoPopover(), *view);
    view->body().verticalScrollBar()->setValue(view->body().verticalScrollBar()->maximum() / 2);
    ASSERT_TRUE(s.w.waitForGridPictures());
    EXPECT_TRUE(controls::testing::hasContent(
        controls::testing::saveScreenshot(s.window(), QStringLiteral("app-grid-info-long-copyright-short-window"))));
}

TEST(PhotoInfoPanel, AFileNameBreaksBeforeItsExtensionNeverInsideIt)
{
    const std::string name = "vacation2024lakecomoIMG4821editedfinal_crw_b.jpeg";
    app_testing::ShellWindow w({kSample}, [&](const fs::path& folder) { fs::rename(folder / kSample, folder / name); });
    library::LibraryStore& library = w.shell().library();
    library.requestInfo(library.visible().front());
    auto& grid = w.gridView();
    ASSERT_TRUE(testing_support::drainUntil([&] { return grid.infoPopover() != nullptr; }));
    auto* view = qobject_cast<PhotoInfoView*>(grid.infoPopover()->content());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(testing_support::drainUntil([&] { return view->info().has_value(); }));
    LongCopyright::settle();
    auto* shown = view->findChild<controls::WrappedText*>(QStringLiteral("name"));
    ASSERT_NE(shown, nullptr);
    const QStringList atItsWidth = shown->linesAt(shown->width());
    EXPECT_EQ(atItsWidth.join(QString()).toStdString(), name) << "the whole name, in at most two lines";

    // At every width the panel could give it, no break falls inside ".jpeg", and a name too long
    // for two lines keeps its extension in view.
    const QFontMetricsF metrics(shown->font());
    const int narrowest = qCeil(metrics.horizontalAdvance(QStringLiteral("….jpeg"))) + 2;
    for (int width = narrowest; width <= shown->width(); ++width) {
        const QStringList lines = shown->linesAt(width);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.back().endsWith(QStringLiteral(".jpeg")))
            << width << ": " << lines.join(QStringLiteral(" / ")).toStdString();
    }
    for (const bool dark : {false, true}) {
        w.useAppearance(dark);
        LongCopyright::settle();
        ASSERT_TRUE(w.waitForGridPictures());
        controls::testing::saveScreenshot(w.shell().window(), dark ? QStringLiteral("app-grid-info-file-name-dark")
                                                                   : QStringLiteral("app-grid-info-file-name"));
    }
}

} // namespace

// The photo information panel: its texts and rules, its own load, its buttons, its looks in
// both appearances, and the editor's popover content that follows the open photo.
#include "ScreenHarness.h"

#include "controls/AppearanceStyle.h"
#include "controls/FlatButton.h"
#include "controls/FlatPopover.h"
#include "controls/PlainText.h"
#include "controls/PopoverPresenter.h"
#include "controls/StatusViews.h"
#include "core/LocalMask.h"
#include "editor/AdjustmentsModel.h"
#include "editor_views/EditorInfo.h"
#include "editor_views/PhotoInfoParts.h"
#include "editor_views/PhotoInfoView.h"
#include "platform/BackgroundWork.h"
#include "platform/MainQueue.h"
#include "support/DrainUntil.h"

#include <QApplication>
#include <QTest>

#include "controls/WrappedText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using editor_views::EditorInfo;
using editor_views::InfoBadge;
using editor_views::InfoHeadline;
using editor_views::PhotoInfoView;
using library::PhotoInfo;

namespace {

// Describes a photo by path alone: nothing needs to exist on disk, because most tests pass their
// own loader or record. The size of 6'400'000 bytes matches the "6.4 MB" text in fileFieldsOnly(),
// counted in decimal megabytes. The extension matters, since a ".JPG" path is what gives the "JPG"
// badge when isRaw is false.
core::Photo photoAt(const std::string& path, bool isRaw = false)
{
    core::Photo photo;
    photo.url = path;
    photo.isRaw = isRaw;
    photo.fileSize = 6'400'000;
    return photo;
}

// The least a record carries here: what the file itself tells, with no camera, image or place
// data. Fields not set stay empty, and the sparse tests depend on the view leaving their rows out.
PhotoInfo fileFieldsOnly()
{
    PhotoInfo info;
    info.format = QStringLiteral("JPEG (JPG)");
    info.size = QStringLiteral("6.4 MB");
    info.modified = QStringLiteral("Mar 3, 2024 9:12 AM");
    info.created = QStringLiteral("Mar 3, 2024 9:12 AM");
    return info;
}

// Fills the optional fields on top of the file ones, so each section has something to show.
// Expected strings in several tests are built from these values, such as "50 mm (75 mm equiv.)"
// from focal and focal35, so a change here must be carried over to them.
PhotoInfo fullInfo()
{
    PhotoInfo info = fileFieldsOnly();
    info.aperture = QStringLiteral("\u0192/2.8");
    info.shutter = QStringLiteral("1/250 s");
    info.iso = QStringLiteral("ISO 400");
    info.focal = QStringLiteral("50 mm");
    info.focal35 = QStringLiteral("75 mm equiv.");
    info.bias = QStringLiteral("-0.7 EV");
    info.camera = QStringLiteral("FUJIFILM X-T4");
    info.lens = QStringLiteral("XF50mmF2 R WR");
    info.program = QStringLiteral("Aperture priority");
    info.metering = QStringLiteral("Multi-segment");
    info.flash = QStringLiteral("Did not fire");
    info.whiteBalance = QStringLiteral("Auto");
    info.taken = QStringLiteral("March 3, 2024 9:12 AM");
    info.dimensions = QStringLiteral("4000 × 6000");
    info.megapixels = QStringLiteral("24.0 MP");
    info.colour = QStringLiteral("sRGB IEC61966-2.1 · 8-bit");
    info.latitude = 48.8583;
    info.longitude = 2.2945;
    info.altitude = QStringLiteral("35 m");
    info.software = QStringLiteral("Digital Camera X-T4 Ver2.00");
    info.copyright = QStringLiteral("© A. Photographer");
    return info;
}

/// The loader that never gets to run in the tests that hand the record in themselves.
PhotoInfo noLoad(const core::Photo&) { return fileFieldsOnly(); }

/// Drains the main queue and Qt's events until `done`, waiting for background work.
bool drainUntil(const std::function<bool()>& done)
{
    return testing_support::drainUntil([&] {
        QCoreApplication::processEvents();
        return done();
    });
}

/// Titles of the sections shown, in order.
QStringList sectionTitles(const QWidget& view)
{
    // Uses isHidden() because isVisible() is false for every child of a view that was not shown,
    // and several tests read a view without showing it. A title counts as gone when either it or
    // its direct parent is hidden. The order is that of the object tree, not of positions on
    // screen.
    QStringList titles;
    for (auto* title : view.findChildren<QLabel*>(QStringLiteral("sectionTitle")))
        if (!title->isHidden() && !title->parentWidget()->isHidden())
            titles << title->text();
    return titles;
}

/// The value text of the row `label` in `section`, or nothing.
std::optional<QString> rowValue(const QWidget& view, const QString& section, const QString& label)
{
    // Sections and rows are found by object name: the box is named after the section, the row
    // after its label, and the text sits in a QLabel named "value". A hidden or missing section
    // and a missing row both give nullopt, so a comparison with a string fails rather than
    // crashes.
    for (auto* box : view.findChildren<QWidget*>(section)) {
        if (box->isHidden())
            continue;
        for (auto* row : box->findChildren<QWidget*>(label))
            if (auto* value = row->findChild<QLabel*>(QStringLiteral("value")))
                return value->text();
    }
    return std::nullopt;
}

// Goes the opposite way from rowValue(): it finds the "value" labels first and reads the row's
// name from each one's direct parent. It therefore needs the value label to sit right inside its
// row, without a wrapper between them.
std::vector<QString> rowLabels(const QWidget& view, const QString& section)
{
    std::vector<QString> labels;
    for (auto* box : view.findChildren<QWidget*>(section)) {
        if (box->isHidden())
            continue;
        for (auto* value : box->findChildren<QLabel*>(QStringLiteral("value")))
            labels.push_back(value->parentWidget()->objectName());
    }
    return labels;
}

// Returns null when no headline is showing, so callers assert on the pointer before they read
// tiles from it.
InfoHeadline* headlineOf(const QWidget& view)
{
    for (auto* headline : view.findChildren<InfoHeadline*>())
        if (!headline->isHidden())
            return headline;
    return nullptr;
}

// Texts come in object-tree order, and the tests compare the whole list, so "Edited" before "JPG"
// is part of what they check.
std::vector<QString> badges(const QWidget& view)
{
    std::vector<QString> texts;
    for (auto* badge : view.findChildren<InfoBadge*>())
        if (!badge->isHidden())
            texts.push_back(badge->text());
    return texts;
}

/// A window holding `content` in a shown popover, as the app shows it.
struct PopoverHost {
    // The window must be shown before the popover opens on its anchor, and the content gets the
    // neutral style before it is handed over. Once the constructor returns, the content has its
    // final width and text layout, which tests of wrapping, eliding and painted values need. Pass
    // a view made with new and do not delete it.
    explicit PopoverHost(QWidget* content)
    {
        window.resize(420, 900);
        anchor = new QWidget(&window);
        anchor->setGeometry(30, 10, 24, 24);
        window.show();
        popover = new controls::FlatPopover(&window);
        controls::applyNeutralControlStyle(*content);
        popover->setContent(content);
        popover->showAt(anchor);
        settle();
    }
    // Passes half a second of virtual time and then handles Qt's waiting events. Call it again
    // after anything that changes the content's size, or the frame read next may still be the old
    // one.
    void settle()
    {
        controls::testing::VirtualTime time;
        time.advance(0.5);
        QCoreApplication::processEvents();
    }
    // Declared first and held by value: the anchor and the popover are its children and go with
    // it, so the two raw pointers below need no delete.
    QWidget window;
    QWidget* anchor = nullptr;
    controls::FlatPopover* popover = nullptr;
};

// Starts from default adjustments, which count as no edit, so the result differs from an unedited
// photo just by what `change` sets.
core::Adjustments editWith(const std::function<void(core::Adjustments&)>& change)
{
    core::Adjustments edit;
    change(edit);
    return edit;
}

} // namespace

TEST(PhotoInfoView, CoordinateLineAndMapLink)
{
    // OpenStreetMap: a marker at the place and the map centred on it; the numbers in their
    // shortest round-trip form with a point, whatever the locale.
    struct Place {
        const char* name;
        double latitude;
        double longitude;
        const char* line;
        const char* link;
    };
    const Place places[] = {
        {"north-east", 48.8583, 2.2945, "48° 51′ 30″ N  2° 17′ 40″ E",
         "https://www.openstreetmap.org/?mlat=48.8583&mlon=2.2945#map=16/48.8583/2.2945"},
        {"south-west", -22.9519, -43.2105, "22° 57′ 7″ S  43° 12′ 38″ W",
         "https://www.openstreetmap.org/?mlat=-22.9519&mlon=-43.2105#map=16/-22.9519/-43.2105"},
        {"on both zero lines", 0, -0.5, "0° 0′ 0″ N  0° 30′ 0″ W",
         "https://www.openstreetmap.org/?mlat=0&mlon=-0.5#map=16/0/-0.5"},
    };
    // German writes a decimal comma. Running the same places under it shows that neither the line
    // nor the link takes its number format from the default locale.
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        for (const Place& place : places) {
            SCOPED_TRACE(std::string(place.name) + " in " + locale.name().toStdString());
            PhotoInfo info = fullInfo();
            info.latitude = place.latitude;
            info.longitude = place.longitude;
            EXPECT_EQ(PhotoInfoView::coordinateLine(info), QString::fromUtf8(place.line));
            const auto link = PhotoInfoView::mapLink(info);
            ASSERT_TRUE(link);
            EXPECT_EQ(link->toString(), QString::fromLatin1(place.link));
        }
    }
    // The default locale belongs to the whole process, so it goes back to C for the checks and
    // tests that follow.
    QLocale::setDefault(QLocale::c());

    // A latitude ends at 90, so 90.5 gives no line at all instead of a clamped one. A record
    // without coordinates gives neither a line nor a link.
    PhotoInfo outside = fullInfo();
    outside.latitude = 90.5;
    EXPECT_EQ(PhotoInfoView::coordinateLine(outside), std::nullopt);
    PhotoInfo nowhere = fileFieldsOnly();
    EXPECT_EQ(PhotoInfoView::coordinateLine(nowhere), std::nullopt);
    EXPECT_EQ(PhotoInfoView::mapLink(nowhere), std::nullopt);
}

// A value of pages keeps to six lines, the last cut by an ellipsis; a word longer than the
// column breaks anywhere; a value that fits is left as it is.
TEST(PhotoInfoView, LongValuesAreCutAtSixLines)
{
    QWidget reference;
    QFont font = reference.font();
    font.setPixelSize(12);
    const double width = 180;
    EXPECT_EQ(editor_views::cappedValueText(QStringLiteral("© A. Photographer"), font, width, 6), std::nullopt);
    // Exactly six lines is the limit case and comes back as nullopt, meaning the value can be
    // shown unchanged. The "many short lines" case below adds a seventh line to this text and must
    // be cut.
    const QString sixShortLines = QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix");
    EXPECT_EQ(editor_views::cappedValueText(sixShortLines, font, width, 6), std::nullopt);
    struct Case {
        const char* name;
        QString text;
    };
    const Case cases[] = {
        {"prose", QString(QStringLiteral("All rights reserved, no reuse without permission. ")).repeated(200)},
        {"one long word", QString(QStringLiteral("x")).repeated(10'200)},
        {"many short lines", sixShortLines + QStringLiteral("\nseven")},
    };
    // Measured with the same font that was passed in, so each returned line can be held against
    // the 180-pixel column. The ellipsis on the last line has to fit within that width as well.
    const QFontMetricsF metrics(font);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shown = editor_views::cappedValueText(c.text, font, width, 6);
        ASSERT_TRUE(shown);
        const QStringList lines = shown->split(u'\n');
        EXPECT_EQ(lines.size(), 6);
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), width);
        EXPECT_TRUE(lines.back().endsWith(QStringLiteral("\u2026")));
    }
}

// A tile's value shrinks down to 70 % before it is cut: "1/28571 s" shows whole.
TEST(PhotoInfoView, TileValuesShrinkBeforeTheyAreCut)
{
    auto* view = new PhotoInfoView(photoAt("/Photos/DSCF0042.JPG"), std::nullopt, nullptr, noLoad);
    PhotoInfo info = fullInfo();
    // The three tiles cover the three outcomes: the shutter text fits once its font shrinks, the
    // aperture text is too long even then, and the ISO text needs no change. Tile order is
    // aperture, shutter, ISO, focal length, so the shutter is tile 1.
    info.shutter = QStringLiteral("1/28571 s");
    info.aperture = QStringLiteral("\u0192/2.8 and a good deal more");
    view->setInfo(info);
    // What a tile paints depends on its width, so the view has to be laid out in the popover
    // before paintedValue() is read.
    PopoverHost host(view);
    auto* headline = view->findChild<InfoHeadline*>();
    ASSERT_TRUE(headline);
    EXPECT_EQ(headline->paintedValue(1), QStringLiteral("1/28571 s"));
    EXPECT_EQ(headline->paintedValue(2), QStringLiteral("ISO 400")) << "a value that fits keeps its size";
    EXPECT_TRUE(headline->paintedValue(0).endsWith(QStringLiteral("\u2026"))) << "too long even at 70 %";
    QFont font = headline->font();
    font.setPixelSize(14);
    // Calls the font rule directly with a given width. Three short characters and a number fit in
    // 200 pixels and keep size 14; 200 letters cannot fit in 60, so the size stops at its floor,
    // 14 × 0.7 = 9.8, rounded to 10.
    EXPECT_EQ(InfoHeadline::tileValueFont(font, QStringLiteral("ISO 400"), 200).pixelSize(), 14);
    EXPECT_EQ(InfoHeadline::tileValueFont(font, QString(200, u'x'), 60).pixelSize(), 10) << "70 % of 14";
}

// Two separate rules are checked over one table: whether a photo counts as edited, and which rows
// the edit yields. They can differ: brightness alone or a mask alone makes the photo edited but
// gives no row.
TEST(PhotoInfoView, EditedAndAdjustmentRows)
{
    using Rows = std::vector<std::pair<QString, QString>>;
    // The "table order" case sets grain before tint yet expects Tint first, so rows follow the
    // view's own order and not that of the changes. It also sets both a crop edge and a straighten
    // angle, which share one Crop row where the angle wins: -1 reads "Straightened -1.0°".
    const struct {
        const char* name;
        std::optional<core::Adjustments> edit;
        bool edited;
        Rows rows;
    } cases[] = {
        {"no edit", std::nullopt, false, {}},
        {"all zero", core::Adjustments{}, false, {}},
        {"exposure", editWith([](auto& a) { a.exposure = 0.5; }), true, {{"Exposure", "+0.50 EV"}}},
        {"black and white", editWith([](auto& a) { a.blackAndWhite = 1; }), true, {{"Black & White", "On"}}},
        {"temperature", editWith([](auto& a) { a.temperature = 12; }), true, {{"Temperature", "+12"}}},
        {"negative", editWith([](auto& a) { a.contrast = -20; }), true, {{"Contrast", "-20"}}},
        {"straighten", editWith([](auto& a) { a.straighten = 2.5; }), true, {{"Crop", "Straightened +2.5°"}}},
        {"crop edge", editWith([](auto& a) { a.cropLeft = 0.1; }), true, {{"Crop", "Cropped"}}},
        {"brightness only", editWith([](auto& a) { a.brightness = 10; }), true, {}},
        {"mask only", editWith([](auto& a) { a.masks.emplace_back(); }), true, {}},
        {"table order", editWith([](auto& a) { a.grain = 30; a.tint = -5; a.cropTop = 0.2; a.straighten = -1; }), true,
         {{"Tint", "-5"}, {"Grain", "+30"}, {"Crop", "Straightened -1.0°"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PhotoInfoView::isEdited(c.edit), c.edited);
        // Without an edit there is nothing to pass to adjustmentRows(), so that case checks
        // isEdited() alone.
        if (c.edit) {
            EXPECT_EQ(PhotoInfoView::adjustmentRows(*c.edit), c.rows);
        }
    }
}

// The view is read without being shown, since its texts depend on the record and the edit and not
// on layout.
TEST(PhotoInfoView, FullRecordShowsHeadlineAndSectionsInOrder)
{
    PhotoInfoView view(photoAt("/Photos/Paris/DSCF0042.JPG"), editWith([](auto& a) { a.exposure = 0.5; }), nullptr,
                       noLoad);
    view.setInfo(fullInfo());
    auto* headline = headlineOf(view);
    ASSERT_TRUE(headline);
    EXPECT_EQ(headline->shownValue(0), QStringLiteral("\u0192/2.8"));
    EXPECT_EQ(headline->shownValue(3), QStringLiteral("50 mm"));
    EXPECT_EQ(sectionTitles(view), (QStringList{"CAMERA", "IMAGE", "LOCATION", "ADJUSTMENTS", "FILE"}));
    // Two fields are joined in one row here: focal length with its 35 mm equivalent in brackets,
    // and on the next line the dimensions with the megapixels after a dot.
    EXPECT_EQ(rowValue(view, "Camera", "Focal length"), QStringLiteral("50 mm (75 mm equiv.)"));
    EXPECT_EQ(rowValue(view, "Image", "Size"), QStringLiteral("4000 × 6000 · 24.0 MP"));
    EXPECT_EQ(rowValue(view, "Location", "Coordinates"), QStringLiteral("48° 51′ 30″ N  2° 17′ 40″ E"));
    EXPECT_EQ(rowValue(view, "Location", "Altitude"), QStringLiteral("35 m"));
    EXPECT_EQ(rowValue(view, "Adjustments", "Exposure"), QStringLiteral("+0.50 EV"));
    EXPECT_EQ(rowLabels(view, "Image"), (std::vector<QString>{"Taken", "Size", "Color profile", "Software", "Copyright"}));
    EXPECT_EQ(badges(view), (std::vector<QString>{"Edited", "JPG"}));
    // Handing in a record ends the loading state, so no spinner may be left beside the sections.
    EXPECT_TRUE(view.findChildren<controls::FlatSpinner*>().isEmpty());
}

// Padding at the end is dropped and inner runs shrink to one space: "*ist D      Ver 1.10" becomes
// "*ist D Ver 1.10". This must not reach the coordinate line, whose two spaces separate latitude
// from longitude.
TEST(PhotoInfoView, CameraFieldsPaddedWithSpacesReadWithSingleSpaces)
{
    PhotoInfo info = fullInfo();
    info.camera = QStringLiteral("PENTAX *ist D   ");
    info.software = QStringLiteral("*ist D      Ver 1.10");
    PhotoInfoView view(photoAt("/Photos/IMGP0001.JPG"), core::Adjustments{}, nullptr, noLoad);
    view.setInfo(info);
    EXPECT_EQ(rowValue(view, "Camera", "Camera"), QStringLiteral("PENTAX *ist D"));
    EXPECT_EQ(rowValue(view, "Image", "Software"), QStringLiteral("*ist D Ver 1.10"));
    EXPECT_EQ(rowValue(view, "Location", "Coordinates"), QStringLiteral("48° 51′ 30″ N  2° 17′ 40″ E"))
        << "the coordinate line keeps its wide gap";
}

TEST(PhotoInfoView, SparseRecordLeavesGapsOut)
{
    PhotoInfo info = fileFieldsOnly();
    info.dimensions = QStringLiteral("640 × 480");
    info.megapixels = QStringLiteral("0.3 MP");
    // The equivalent focal length is the one piece of camera data, so it alone keeps the Camera
    // section alive, and its row shows just the bracketed part.
    info.focal35 = QStringLiteral("75 mm equiv.");
    PhotoInfoView view(photoAt("/Photos/scan.dng", true), core::Adjustments{}, nullptr, noLoad);
    view.setInfo(info);
    auto* headline = headlineOf(view);
    ASSERT_TRUE(headline);
    // The headline stays even with nothing to put in it: each of the four tiles shows a dash, so
    // the layout does not depend on the record.
    for (std::size_t tile = 0; tile < 4; ++tile)
        EXPECT_EQ(headline->shownValue(tile), QStringLiteral("—"));
    EXPECT_EQ(sectionTitles(view), (QStringList{"CAMERA", "IMAGE", "FILE"}));
    EXPECT_EQ(rowLabels(view, "Camera"), std::vector<QString>{"Focal length"});
    EXPECT_EQ(rowValue(view, "Camera", "Focal length"), QStringLiteral("(75 mm equiv.)"));
    EXPECT_EQ(rowLabels(view, "Image"), std::vector<QString>{"Size"});
    EXPECT_EQ(rowLabels(view, "File"), (std::vector<QString>{"Format", "File size", "Modified", "Created"}));
    EXPECT_EQ(badges(view), std::vector<QString>{"RAW"});
    // The map button is absent from the object tree, not merely hidden, when the record has no
    // coordinates.
    EXPECT_EQ(view.findChild<QWidget*>(QString::fromLatin1(PhotoInfoView::kShowOnMap)), nullptr);

    // Sets a second record on the same view. The section that the first one made must disappear,
    // which shows that setInfo() replaces the old content and does not add to it.
    info.focal35.reset();
    view.setInfo(info);
    EXPECT_EQ(sectionTitles(view), (QStringList{"IMAGE", "FILE"})) << "no Camera section without camera data";
}

// The name and the folder come from the photo itself, so no record is handed in. Both texts are
// cut to the real column width, which exists once the popover has laid the view out.
TEST(PhotoInfoView, LongNamesWrapAndLongFoldersElideInTheMiddle)
{
    const std::string folder = "/home/me/Pictures/2024/Summer holidays in the mountains/Day three - walks";
    auto* view = new PhotoInfoView(photoAt(folder + "/IMG_20240803_183312_long_name_from_a_phone_and_then_some_more.jpg"),
                                   std::nullopt, nullptr, noLoad);
    PopoverHost host(view);
    auto* name = view->findChild<controls::WrappedText*>(QStringLiteral("name"));
    auto* path = view->findChild<editor_views::MiddleElidedText*>(QStringLiteral("folder"));
    ASSERT_TRUE(name && path);
    const QStringList lines = name->linesAt(name->width());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].contains(QStringLiteral("…")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(".jpg"))) << "the cut keeps the extension in view";
    EXPECT_EQ(name->height(), name->heightForWidth(name->width())) << "both lines get their room";
    // The cut falls in the middle of the folder, so its root and its last part both stay readable.
    // The whole path is still found in the tooltip.
    EXPECT_TRUE(path->shownText().contains(QStringLiteral("…")));
    EXPECT_TRUE(path->shownText().startsWith(QStringLiteral("/home")));
    EXPECT_TRUE(path->shownText().endsWith(QStringLiteral("walks")));
    EXPECT_EQ(path->toolTip(), controls::plainToolTip(QString::fromStdString(folder)));
    EXPECT_EQ(path->height(), path->sizeHint().height());
}

TEST(PhotoInfoView, ButtonsOpenTheMapAndTheFolder)
{
    auto* view = new PhotoInfoView(photoAt("/Photos/Paris/DSCF0042.JPG"), std::nullopt, nullptr, noLoad);
    // Declared before the host so that they outlive the view: the handlers below hold references
    // to them, and locals are destroyed in reverse order.
    std::vector<QUrl> opened;
    std::vector<std::filesystem::path> shown;
    // Replaces the real actions, so a click is recorded and neither a browser nor a file manager
    // is started.
    view->openLink = [&](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    view->showInFiles = [&](const std::filesystem::path& file) {
        shown.push_back(file);
        return true;
    };
    // The record comes before the clicks because the map button exists just for a record with
    // coordinates.
    view->setInfo(fullInfo());
    PopoverHost host(view); // owns the view
    auto* maps = view->findChild<controls::FlatButton*>(QString::fromLatin1(PhotoInfoView::kShowOnMap));
    auto* files = view->findChild<controls::FlatButton*>(QString::fromLatin1(PhotoInfoView::kShowInFileManager));
    ASSERT_TRUE(maps && files);
    QTest::mouseClick(maps, Qt::LeftButton);
    QTest::mouseClick(files, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], *PhotoInfoView::mapLink(fullInfo()));
    EXPECT_EQ(shown, std::vector<std::filesystem::path>{"/Photos/Paris/DSCF0042.JPG"});
}

// Forces the awkward order: the first photo's load is held back until the second photo's record
// has arrived, then let go. The view must keep the record of the photo it shows now, whichever
// load ends last.
TEST(PhotoInfoView, LoadsItsOwnRecordAndDropsStaleOnes)
{
    std::mutex mutex;
    std::condition_variable released;
    bool releaseFirst = false;
    const PhotoInfoView::Loader loader = [&](const core::Photo& photo) {
        PhotoInfo info = fileFieldsOnly();
        // Puts the file name into the camera field, so the record itself tells which photo it was
        // loaded for.
        info.camera = QString::fromStdString(photo.url.filename().string());
        if (photo.url == "/a/first.jpg") {
            // Only the first photo waits, and it does so on a background thread, so the second
            // load must be able to run meanwhile. The predicate is checked under the lock, so a
            // release that comes before the wait begins is not missed.
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return releaseFirst; });
        }
        return info;
    };
    auto view = std::make_unique<PhotoInfoView>(photoAt("/a/first.jpg"), std::nullopt, nullptr, loader);
    // Nothing has been drained yet, so the view has no record and shows its one spinner.
    EXPECT_FALSE(view->info());
    EXPECT_EQ(view->findChildren<controls::FlatSpinner*>().size(), 1);

    view->setPhoto(photoAt("/a/second.jpg"));
    ASSERT_TRUE(drainUntil([&] { return view->info().has_value(); }));
    EXPECT_EQ(view->info()->camera, QStringLiteral("second.jpg"));

    {
        std::lock_guard lock(mutex);
        releaseFirst = true;
    }
    released.notify_all();
    // First the held-back load has to finish, then the main queue is emptied until drain() reports
    // zero. Without both steps the check below would pass simply because the late record had not
    // been delivered yet.
    ASSERT_TRUE(platform::waitForBackgroundIdle(std::chrono::milliseconds(testing_support::kHangLimitMilliseconds)));
    drainUntil([] { return platform::mainQueue().drain() == 0; });
    EXPECT_EQ(view->info()->camera, QStringLiteral("second.jpg")) << "the first photo's late record is dropped";

    // A new edit redraws without loading again.
    view->setEdit(editWith([](auto& a) { a.exposure = 1; }));
    // Read straight after setEdit() with no draining in between, so the record has to be the one
    // already held.
    EXPECT_TRUE(view->info().has_value());
    EXPECT_EQ(badges(*view), (std::vector<QString>{"Edited", "JPG"}));

    // A view gone before its record arrives drops it.
    auto gone = std::make_unique<PhotoInfoView>(photoAt("/a/third.jpg"), std::nullopt, nullptr, loader);
    // Destroys the view while its load may still be running. There is no value to compare
    // afterwards: the test passes if delivering the result does not touch the dead view. Waiting
    // for idle also keeps the loader from using this test's mutex and flag after they are gone.
    gone.reset();
    ASSERT_TRUE(platform::waitForBackgroundIdle(std::chrono::milliseconds(testing_support::kHangLimitMilliseconds)));
    platform::mainQueue().drain();
}

TEST(PhotoInfoView, PopoverFitsTheViewAsItGrows)
{
    auto* view = new PhotoInfoView(photoAt("/Photos/Paris/DSCF0042.JPG"), std::nullopt, nullptr, noLoad);
    PopoverHost host(view);
    // Copied by value before the record arrives, so it can be compared with the frame after
    // growth. The width must stay at kWidth while the height follows the content.
    const QRectF loading = *host.popover->frameForContent();
    EXPECT_DOUBLE_EQ(loading.width(), PhotoInfoView::kWidth);
    view->setInfo(fullInfo());
    host.settle();
    const QRectF full = *host.popover->frameForContent();
    EXPECT_DOUBLE_EQ(full.width(), PhotoInfoView::kWidth);
    EXPECT_GT(full.height(), loading.height() + 200);
    // The frame is in fractions and widget heights are whole pixels, hence the rounding.
    EXPECT_EQ(view->height(), qRound(full.height()));
}

TEST(PhotoInfoView, ScreenshotsInBothAppearances)
{
    using controls::AppearanceMode;
    struct Shot {
        const char* name;
        core::Photo photo;
        std::optional<core::Adjustments> edit;
        std::optional<PhotoInfo> info;
    };
    PhotoInfo sparse = fileFieldsOnly();
    sparse.dimensions = QStringLiteral("640 × 480");
    sparse.megapixels = QStringLiteral("0.3 MP");
    // The path is relative, so the test must run from the directory that makes it resolve. This
    // record is read here on the test's own thread, which gives one shot with real metadata.
    const std::filesystem::path realFile = "../shared/testdata/jpeg/apple_iphone6plus_gps.jpg";
    const core::Photo realPhoto = *core::Photo::fromDirectoryEntry(realFile, std::filesystem::absolute(realFile).parent_path());
    const Shot shots[] = {
        {"loading", photoAt("/home/me/Pictures/2024/Paris/DSCF0042.JPG"), std::nullopt, std::nullopt},
        {"full",
         photoAt("/home/me/Pictures/2024/Summer holidays in the mountains/Day three - walks/"
                 "IMG_20240803_183312_long_name_from_a_phone.jpg"),
         editWith([](auto& a) { a.exposure = 0.5; a.vibrance = 18; a.straighten = 2.5; }), fullInfo()},
        {"sparse", photoAt("/scans/film/roll 12/frame-07.dng", true), std::nullopt, sparse},
        {"real", realPhoto, std::nullopt, PhotoInfo::load(realPhoto)},
    };
    for (const auto mode : {AppearanceMode::light, AppearanceMode::dark}) {
        // Set before the view is built, so each shot is created as well as painted in this
        // appearance.
        controls::applyAppearance(mode);
        for (const Shot& shot : shots) {
            // Without a loader the loading shot keeps its spinner.
            auto* view = new PhotoInfoView(shot.photo, shot.edit, nullptr,
                                           shot.info ? PhotoInfoView::Loader(noLoad) : PhotoInfoView::Loader());
            if (shot.info)
                view->setInfo(*shot.info);
            PopoverHost host(view);
            // The window starts 900 pixels high, which need not match the content. It is sized to
            // the popover's lower edge plus 40, so the picture holds the whole panel without a
            // large empty area, and then settled again.
            host.window.resize(420, int(host.popover->frameForContent()->bottom()) + 40);
            host.settle();
            // Gives names such as "photo-info-full" and "photo-info-full-dark", so the two
            // appearances do not overwrite each other.
            const QString name = QStringLiteral("photo-info-%1%2")
                                     .arg(QLatin1String(shot.name),
                                          mode == AppearanceMode::dark ? QStringLiteral("-dark") : QString());
            EXPECT_TRUE(hasContent(saveScreenshot(host.window, name)));
        }
    }
    // The appearance is shared by the whole process, so later tests get the system setting back.
    controls::applyAppearance(AppearanceMode::system);
}

TEST(EditorInfo, FollowsTheOpenPhotoAndItsEdit)
{
    ScreenHarness h(2);
    h.open(0);
    // Counted on background threads and read on this one, hence atomic. It is declared before
    // `info`, whose loader refers to it, and so outlives it.
    std::atomic<int> loads = 0;
    EditorInfo info(h.model(), nullptr, [&](const core::Photo&) {
        ++loads;
        return fileFieldsOnly();
    });
    PhotoInfoView* first = info.view();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->photo().url, h.model().photo()->url);
    ASSERT_TRUE(drainUntil([&] { return first->info().has_value(); }));

    // Starts from the model's current value and changes one field, the way an edit in the editor
    // would. The same view object must take it over, so the pointer is compared and the load count
    // stays at 1.
    core::Adjustments edit = h.model().adjust().value();
    edit.exposure = 0.5;
    h.model().adjust().setValue(edit);
    EXPECT_EQ(info.view(), first);
    EXPECT_TRUE(first->isEdited());
    EXPECT_TRUE(first->info().has_value()) << "an edit does not reload";
    EXPECT_EQ(loads.load(), 1);

    // A copy, because opening another photo replaces the view and `first` must not be used after
    // that.
    const std::filesystem::path firstUrl = first->photo().url;
    h.open(1);
    ASSERT_TRUE(info.view());
    EXPECT_NE(info.view()->photo().url, firstUrl);
    EXPECT_EQ(info.view()->photo().url, h.model().photo()->url);
    ASSERT_TRUE(drainUntil([&] { return info.view()->info().has_value(); }));
    EXPECT_EQ(loads.load(), 2) << "a fresh view loads the new photo's record";
}

// A folder or photo handed to the running copy (a later start, a photo opened from the file
// manager) while the editor is open: the edit is saved, the editor closes as its back button
// closes it, and the grid shows the handed folder, the handed photo selected and in view. And the
// rule behind it: the editor never shows a photo its photo bar does not hold, whatever takes the
// photo away (another scope, its folder removed or gone, its file gone).
#include "EditorInWindow.h"
#include "OverlayPlaces.h"
#include "ShellHarness.h"
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "browser/PhotoGridView.h"
#include "controls/WidgetHarness.h"
#include "core/Sidecar.h"
#include "editor/EditorModel.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::drainUntil;

constexpr double kEditedExposure = 0.8;

/// "IMG_0000.jpg", "IMG_0001.jpg", … in `folder`: copies of one small sample.
std::vector<std::string> makeFolder(const fs::path& folder, int count)
{
    fs::create_directories(folder);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.jpg", i);
        fs::copy_file(fs::path(VELLOMARINE_TESTDATA) / "jpeg" / "htc_g1_tahoe_gps.jpg", folder / name);
        names.emplace_back(name);
    }
    return names;
}

std::optional<double> exposureOnDisk(const fs::path& photo)
{
    const auto written = core::Sidecar().readFolder(photo.parent_path());
    if (!written)
        return std::nullopt;
    const auto edit = written->edits.find(photo);
    return edit == written->edits.end() ? std::nullopt : std::optional(edit->second.exposure);
}

/// An edit as a slider makes it: kept by the editor, written only after the autosave delay,
/// which the tests' clock never reaches unless moved.
void editExposure(editor::EditorModel& editor)
{
    core::Adjustments recipe = editor.adjust().value();
    recipe.exposure = kEditedExposure;
    editor.adjust().setValue(recipe);
    platform::mainQueue().drain();
}

/// Lets the editor's closing motion, the grid's thaw and the sidebar's slide run to their end.
void settle(controls::testing::VirtualTime& time)
{
    for (int step = 0; step < 40; ++step) {
        time.advance(0.05);
        QCoreApplication::processEvents();
        platform::mainQueue().drain();
    }
}

/// The rule, as the user sees it: in the editor, its photo is one of the photo bar's.
std::string editorShowsAPhotoOfItsBar(library::LibraryStore& library, editor::EditorModel& editor)
{
    if (!library.isEditing())
        return {};
    const auto shown = editor.photo();
    if (shown && !library.visibleIndex().contains(shown->url))
        return "the editor shows " + shown->name + ", which its photo bar does not hold";
    return {};
}

} // namespace

TEST(HandOverShell, AFolderOrPhotoHandedOverWhileEditingShowsInTheGridWithTheEditSaved)
{
    struct Case {
        const char* name;
        bool fromAllPhotos;          ///< the grid showed All Photos when the photo was opened
        bool handsTheOpenPhotosFolder;
        const char* photo;           ///< the photo handed, when one is
        std::set<std::size_t> selected; ///< the grid's selection afterwards
    };
    // Sorted by name, the own folder is "pentax_ist_d.jpg" (open), "sony_dsc_h9.jpg"; the other
    // holds 30 photos, the 28th of them out of the first screen.
    const Case cases[] = {
        {"another folder", false, false, nullptr, {}},
        {"a photo of another folder, out of view", false, false, "IMG_0027.jpg", {27}},
        {"the open photo's folder, shown already", false, true, nullptr, {0}},
        {"the open photo's folder, from All Photos", true, true, nullptr, {0}},
        {"another photo of the open photo's folder", false, true, "sony_dsc_h9.jpg", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controls::testing::VirtualTime time;
        app_testing::EditorInWindow e;
        auto& library = e.w.shell().library();
        const fs::path trip = e.w.photos().parent_path() / "Trip";
        const std::vector<std::string> tripNames = makeFolder(trip, 30);
        if (c.fromAllPhotos) {
            library.setScope(library::Scope::all());
            ASSERT_TRUE(e.w.waitForGrid());
            e.w.openInEditor(0);
            ASSERT_TRUE(drainUntil([&] { return e.editor().status().imageSize()[0] > 0; }));
        }
        const fs::path edited = e.editor().photo()->url;
        editExposure(e.editor());
        ASSERT_NE(exposureOnDisk(edited), kEditedExposure) << "the edit waits for the autosave";

        const fs::path handed = c.handsTheOpenPhotosFolder ? e.w.photos() : trip;
        std::vector<fs::path> photos;
        if (c.photo)
            photos.push_back(handed / c.photo);
        e.w.shell().takeHandOver({{handed}, photos});

        ASSERT_TRUE(e.w.waitForGrid()) << "the editor closed";
        EXPECT_FALSE(library.isEditing());
        EXPECT_TRUE(drainUntil([&] { return exposureOnDisk(edited) == kEditedExposure; })) << "the edit reached its sidecar";
        const std::vector<std::string> names =
            c.handsTheOpenPhotosFolder ? std::vector<std::string>{"pentax_ist_d.jpg", "sony_dsc_h9.jpg"} : tripNames;
        EXPECT_TRUE(drainUntil([&] { return e.w.gridNames() == names; })) << "the grid shows the handed folder";
        settle(time);
        EXPECT_EQ(e.w.gridNames(), names);
        browser::PhotoGridView& grid = e.w.gridView();
        EXPECT_EQ(app_testing::drawnSelected(grid), c.selected);
        for (const std::size_t item : c.selected) {
            const QRectF frame = grid.viewportFrame(item);
            EXPECT_TRUE(QRectF(grid.viewport()->rect()).contains(frame))
                << "photo " << item << " lies at " << frame.top() << "–" << frame.bottom() << " of a view of "
                << grid.viewport()->height();
        }
        EXPECT_EQ(library.scope(), library::Scope::ofFolder(handed));
    }
}

// A later start that names no folder only brings the window forward: the editor stays as it is.
TEST(HandOverShell, AStartNamingNothingLeavesTheEditorOpen)
{
    app_testing::EditorInWindow e;
    const fs::path open = e.editor().photo()->url;
    e.w.shell().takeHandOver({});
    platform::mainQueue().drain();
    EXPECT_TRUE(e.w.shell().library().isEditing());
    EXPECT_FALSE(e.w.showsGrid());
    EXPECT_EQ(e.editor().photo()->url, open);
}

// Whatever takes the open photo out of the photo bar closes the editor first, its edit kept;
// what leaves the photo there leaves the editor open on it.
TEST(HandOverShell, TheEditorNeverShowsAPhotoItsPhotoBarDoesNotHold)
{
    struct Case {
        const char* name;
        bool fromAllPhotos;
        /// Makes the change while the editor shows the first photo of the sample folder.
        std::function<void(app_testing::ShellWindow& w, const fs::path& other)> change;
        bool closes;
        /// Where the edit made before the change ends: in its sidecar, kept in memory until its
        /// folder is back, or nowhere (its photo is gone: an edit of nothing is not written).
        enum class Edit { onDisk, waits, dropped } edit;
    };
    using enum Case::Edit;
    const Case cases[] = {
        {"Add Folder… chooses another folder", false,
         [](app_testing::ShellWindow& w, const fs::path& other) { w.shell().library().addFolder(other); }, true, onDisk},
        {"another scope is shown", false,
         [](app_testing::ShellWindow& w, const fs::path&) {
             w.shell().library().setScope({library::Scope::Kind::edited, {}});
         },
         true, onDisk},
        {"its folder is removed from the sidebar, All Photos shown", true,
         [](app_testing::ShellWindow& w, const fs::path&) { w.shell().library().removeFolder(w.photos()); }, true, onDisk},
        {"its folder's drive is unmounted", false,
         [](app_testing::ShellWindow& w, const fs::path&) {
             fs::rename(w.photos(), w.photos().parent_path() / "Unplugged");
             w.shell().library().folderUnmounted();
         },
         true, waits},
        {"its file is deleted elsewhere and the folder reloaded", false,
         [](app_testing::ShellWindow& w, const fs::path&) {
             fs::remove(w.photos() / "pentax_ist_d.jpg");
             w.shell().library().reloadFolder(w.photos());
         },
         true, dropped},
        {"another folder is removed, All Photos shown", true,
         [](app_testing::ShellWindow& w, const fs::path& other) { w.shell().library().removeFolder(other); }, false, onDisk},
        {"its folder is reloaded", false,
         [](app_testing::ShellWindow& w, const fs::path&) { w.shell().library().reloadFolder(w.photos()); }, false, onDisk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_testing::EditorInWindow e;
        auto& library = e.w.shell().library();
        const fs::path other = e.w.photos().parent_path() / "Other";
        makeFolder(other, 3);
        if (c.fromAllPhotos) {
            app_testing::StoreHarness::addAndLoad(library, other);
            library.setScope(library::Scope::all());
            ASSERT_TRUE(e.w.waitForGrid());
            const auto first = library.visibleIndex().find(e.w.photos() / "pentax_ist_d.jpg");
            ASSERT_TRUE(first);
            e.w.openInEditor(int(*first));
            ASSERT_TRUE(drainUntil([&] { return e.editor().status().imageSize()[0] > 0; }));
        }
        const fs::path edited = e.editor().photo()->url;
        ASSERT_EQ(edited.filename(), "pentax_ist_d.jpg");
        editExposure(e.editor());

        c.change(e.w, other);
        drainUntil([&] { return !library.isLoading(); });
        platform::mainQueue().drain();
        EXPECT_EQ(editorShowsAPhotoOfItsBar(library, e.editor()), "");
        if (c.closes) {
            EXPECT_TRUE(e.w.waitForGrid()) << "the editor closed";
            EXPECT_FALSE(library.isEditing());
            if (c.edit == onDisk) {
                EXPECT_TRUE(drainUntil([&] { return exposureOnDisk(edited) == kEditedExposure; }))
                    << "the edit reached its sidecar";
            } else if (c.edit == waits) {
                EXPECT_TRUE(library.unsaved().contains(edited)) << "the edit waits for its folder";
            } else {
                platform::mainQueue().drain();
                EXPECT_FALSE(library.unsaved().contains(edited)) << "nothing waits to be saved";
                EXPECT_EQ(exposureOnDisk(edited), std::nullopt) << "no edit written for a photo that is gone";
            }
        } else {
            EXPECT_TRUE(library.isEditing());
            EXPECT_FALSE(e.w.showsGrid());
            EXPECT_EQ(e.editor().photo()->url, edited);
        }
        library.setErrorMessage(std::nullopt); // the unplugged folder's failed save
    }
}

// A hand-over while an overlay is open: the handed folder shows; what belongs to what was shown
// before (the quick preview's photos, the information of a photo, the profile page over the
// grid) closes, and what the user opened for a task of its own (the export sheet with its
// photos, a question, the welcome) stays, still on top.
TEST(HandOverShell, OverlaysOfWhatWasShownCloseAndTheOthersStay)
{
    const std::set<std::string> closing{"profile page", "icon chooser on the profile page", "quick preview",
                                        "photo information (Ctrl+I)"};
    for (const bool editor : {false, true}) {
        for (const overlay_testing::Overlay& overlay : overlay_testing::overlaysOf(editor)) {
            SCOPED_TRACE(std::string(overlay.name) + (editor ? " over the editor" : " over the grid"));
            overlay_testing::Place p(editor);
            const fs::path trip = p.w.photos().parent_path() / "Trip";
            const std::vector<std::string> names = makeFolder(trip, 3);
            overlay.open(p);
            ASSERT_NE(overlay.shown(p), nullptr) << "it opened";

            p.w.shell().takeHandOver({{trip}, {trip / names[1]}});
            p.settle();
            EXPECT_TRUE(drainUntil([&] { return p.w.gridNames() == names; })) << "the grid shows the handed folder";
            EXPECT_FALSE(p.w.shell().library().isEditing());
            p.settle();
            const bool closes = closing.contains(overlay.name);
            QWidget* shown = overlay.shown(p);
            EXPECT_EQ(shown == nullptr, closes) << (closes ? "still open" : "closed");
            if (shown && !overlay.isWindow) {
                EXPECT_EQ(overlay_testing::coverOf(p, *shown), "") << "it is still on top";
            }
            if (!shown) {
                EXPECT_EQ(app_testing::drawnSelected(p.grid()), (std::set<std::size_t>{1}));
            }
            // Whatever stays is closed as the user closes it, down to the window.
            for (int i = 0; i < 4 && (overlay.shown(p) || overlay.beneath(p)); ++i) {
                p.reactivate();
                p.type(Qt::Key_Escape);
                p.settle();
            }
        }
    }
}

// Add Folder and the export sheet's "Choose…" in the real window: where their chooser starts,
// that it keeps showing the folder it is in, that several folders come back from Add Folder,
// and that the sidebar's reveal asks the file manager for the folder itself.
#include "ShellWindow.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "app/Sidebar.h"
#include "app/SidebarRow.h"
#include "controls/FlatButton.h"
#include "controls/WidgetHarness.h"
#include "core/settings/SettingsStore.h"
#include "export/ExportSettings.h"
#include "export/Exporter.h"
#include "export_views/ExportOverlay.h"
#include "export_views/ExportSheet.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

namespace fs = std::filesystem;
using app_testing::ShellWindow;
using testing_support::drainUntil;

// Reads the path's bytes as UTF-8, which suits the plain names used in these tests.
QString qpath(const fs::path& path) { return QString::fromStdString(path.string()); }

/// Points HOME at a folder of the test (and the desktop's user folders at their defaults under
/// it) while it lives, so that "Pictures" and "home" are the test's own.
class ScopedHome {
public:
    // Declare it after the TempFolder that holds the home, so that HOME is put back before that
    // folder's own destructor runs.
    explicit ScopedHome(const fs::path& home)
    {
        // Both old values are kept before either variable is changed.
        save("HOME", m_home);
        save("XDG_CONFIG_HOME", m_configHome);
        fs::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME"); // user-dirs.dirs is read from there
    }
    ~ScopedHome()
    {
        restore("HOME", m_home);
        restore("XDG_CONFIG_HOME", m_configHome);
    }
    // A copy would restore the variables a second time, perhaps while the first still needs its
    // own.
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

private:
    // Leaves the optional empty when the variable is unset. The value is copied, because getenv's
    // pointer may not survive a later setenv.
    static void save(const char* name, std::optional<std::string>& into)
    {
        if (const char* value = std::getenv(name))
            into = value;
    }
    // A variable that was unset is removed again, which is not the same as setting it to an empty
    // string.
    static void restore(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    std::optional<std::string> m_home;
    std::optional<std::string> m_configHome;
};

// Waits for a visible chooser of this object name under the main window, and gives null when none
// appears before drainUntil gives up.
QFileDialog* shownChooser(ShellWindow& w, const char* objectName)
{
    QFileDialog* found = nullptr;
    drainUntil([&] {
        for (QFileDialog* dialog : w.shell().window().findChildren<QFileDialog*>(QString::fromLatin1(objectName))) {
            // A chooser closed earlier may still be a child of the window, so hidden ones do not
            // count.
            if (dialog->isVisible())
                found = dialog;
        }
        return found != nullptr;
    });
    return found;
}

/// Add Folder as a user starts it: the sidebar's footer button.
QFileDialog* openAddFolder(ShellWindow& w)
{
    // Takes the first FlatButton found in the sidebar, so this relies on no other one being found
    // before the add button.
    auto* add = w.root().sidebar().findChild<controls::FlatButton*>();
    if (add == nullptr)
        return nullptr;
    QTest::mouseClick(add, Qt::LeftButton);
    return shownChooser(w, "addFolder");
}

/// The export sheet for the first photo, and its "Choose…" pressed.
QFileDialog* openExportChooser(ShellWindow& w)
{
    // front() needs a visible photo, so the window's library must already list one.
    w.shell().library().setExportRequest(std::vector{w.shell().library().visible().front()});
    // The overlay and its sheet may come some time after the request. The overlay is tested first,
    // so the sheet is not asked of a null one.
    if (!drainUntil([&] { return w.root().exportOverlay() && w.root().exportOverlay()->sheet(); }))
        return nullptr;
    for (auto* button : w.root().exportOverlay()->sheet()->findChildren<controls::FlatButton*>()) {
        // The label ends in the single ellipsis character; three dots would not match.
        if (button->text() == QStringLiteral("Choose\u2026"))
            QTest::mouseClick(button, Qt::LeftButton);
    }
    return shownChooser(w, "chooseExportFolder");
}

/// What the chooser shows of where it is: its "Look in:" label and the folder in its combo box.
void expectShowsFolder(QFileDialog& dialog, const fs::path& folder)
{
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog))
        << "offscreen, no desktop chooser can answer: Qt's own dialog";
    EXPECT_EQ(dialog.directory().absolutePath(), qpath(folder));
    EXPECT_EQ(dialog.labelText(QFileDialog::LookIn), QStringLiteral("Look in:"));
    // These object names belong to the inside of Qt's own dialog, so the lookup works only while
    // that dialog is used.
    auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    auto* where = dialog.findChild<QComboBox*>(QStringLiteral("lookInCombo"));
    // A failed ASSERT leaves only this helper. The caller goes on, with the failure recorded.
    ASSERT_NE(lookIn, nullptr);
    ASSERT_NE(where, nullptr);
    EXPECT_TRUE(lookIn->isVisible());
    EXPECT_EQ(lookIn->text(), QStringLiteral("Look in:"));
    EXPECT_TRUE(where->isVisible());
    EXPECT_EQ(where->currentText(), qpath(folder));
}

/// Clicks the chooser's confirm button; its text.
QString pressConfirm(QFileDialog& dialog)
{
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    // The button is found by its standard role, not its label, which the caller may have changed.
    // If it is missing, the result is an empty string and nothing is clicked.
    QPushButton* confirm = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (confirm == nullptr)
        return {};
    // Read before the click, since the click can close the dialog.
    const QString text = confirm->text();
    QTest::mouseClick(confirm, Qt::LeftButton);
    return text;
}

struct StartCase {
    const char* name;
    bool pictures;       ///< HOME/Pictures exists
    bool remembered;     ///< a folder last chosen from exists
};

// Each row adds one more candidate for the start folder, and the strongest that exists must win.
TEST(FolderChoosers, AddFolderStartsWhereItLastChoseElseInPicturesElseAtHome)
{
    for (const StartCase c : {StartCase{"first time, no Pictures", false, false},
                              StartCase{"first time", true, false},
                              StartCase{"chosen from before", true, true}}) {
        SCOPED_TRACE(c.name);
        ShellWindow w;
        testing_support::TempFolder temp;
        // HOME changes after the window is built, so the start folder has to be worked out when
        // the button is pressed.
        ScopedHome home(temp / "home");
        if (c.pictures)
            fs::create_directories(temp / "home" / "Pictures");
        if (c.remembered) {
            fs::create_directories(temp / "Cards");
            w.settings().setString("addFolderLocation", (temp / "Cards").string());
        }
        QFileDialog* chooser = openAddFolder(w);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);
        EXPECT_EQ(chooser->windowTitle(),
                  QStringLiteral("Choose a folder of photos. Vellomarine never modifies your originals."));
        // Strongest first: in the last row both Cards and Pictures exist, and Cards is expected.
        const fs::path expected = c.remembered ? temp / "Cards"
                                  : c.pictures ? temp / "home" / "Pictures"
                                               : temp / "home";
        expectShowsFolder(*chooser, expected);
        chooser->reject();
    }
}

TEST(FolderChoosers, AddFolderAddsEveryFolderChosenAndStartsThereNextTime)
{
    ShellWindow w;
    testing_support::TempFolder temp;
    const fs::path trips = temp / "Trips";
    for (const char* trip : {"Iceland", "Lofoten", "Skipped"}) {
        fs::create_directories(trips / trip);
        fs::copy_file(fs::path(VELLOMARINE_TESTDATA) / "jpeg" / "pentax_ist_d.jpg", trips / trip / "a.jpg");
    }
    // Makes the chooser open in Trips, so that its list holds exactly the three folders made
    // above.
    w.settings().setString("addFolderLocation", trips.string());
    QFileDialog* chooser = openAddFolder(w);
    ASSERT_NE(chooser, nullptr);
    auto* list = chooser->findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    // The cast gives null if the list shows another kind of model, such as a proxy; the index and
    // row calls below need the file model itself.
    auto* model = qobject_cast<QFileSystemModel*>(list->model());
    ASSERT_NE(model, nullptr);
    // The file model lists the folder on a thread of its own.
    ASSERT_TRUE(drainUntil([&] {
        // The rows found on that thread arrive through the event loop, so it has to run between
        // looks. A click before all three are listed could miss its row.
        QCoreApplication::processEvents();
        return model->rowCount(list->rootIndex()) == 3;
    }));
    // The clicks use viewport coordinates, so the rows must be scrolled into view first.
    list->scrollToTop();
    // Looks the row up by path, so the order in which the list is sorted does not matter.
    auto rowOf = [&](const char* name) { return model->index(qpath(trips / name)); };
    // A click, then a Ctrl-click: as a user picks two of the three.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(rowOf("Iceland")).center());
    // Ctrl adds to the selection; a plain click would drop Iceland from it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualRect(rowOf("Lofoten")).center());
    controls::testing::saveScreenshot(*chooser, "add_folder_chooser_two_chosen");
    EXPECT_EQ(pressConfirm(*chooser), QStringLiteral("Add"));

    // Reads the rows afresh at each call, because the sidebar changes while the folders are being
    // added.
    auto sidebarTitles = [&] {
        QStringList titles;
        for (const auto* row : w.root().sidebar().rows())
            titles << row->title();
        return titles;
    };
    EXPECT_TRUE(drainUntil([&] {
        const QStringList titles = sidebarTitles();
        return titles.contains(QStringLiteral("Iceland")) && titles.contains(QStringLiteral("Lofoten"));
    })) << sidebarTitles().join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(sidebarTitles().contains(QStringLiteral("Skipped")));
    // What is remembered is the folder the choices lie in: Trips, not Trips/Iceland.
    EXPECT_EQ(w.settings().string("addFolderLocation"), trips.string());

    QFileDialog* again = openAddFolder(w);
    ASSERT_NE(again, nullptr);
    expectShowsFolder(*again, trips);
    again->reject();
    // The temporary folder is destroyed before the window, so the library lets go of both folders
    // while they still exist. The drain then runs the work this has queued.
    for (const char* trip : {"Iceland", "Lofoten"})
        w.shell().library().removeFolder(trips / trip);
    platform::mainQueue().drain();
}

TEST(FolderChoosers, ChooseStartsInTheDestinationAndAChosenFolderBecomesIt)
{
    ShellWindow w;
    testing_support::TempFolder temp;
    ScopedHome home(temp / "home");
    exporting::ExportSettings settings = exporting::ExportSettings::defaults();
    settings.destination = (temp / "Prints").string();
    fs::create_directories(temp / "Prints");
    fs::create_directories(temp / "Gallery");
    // Saved before the sheet opens, so that the sheet starts with Prints as its destination.
    exporting::ExportSettings::save(w.settings(), settings);

    QFileDialog* chooser = openExportChooser(w);
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->labelText(QFileDialog::Accept), QStringLiteral("Choose"));
    expectShowsFolder(*chooser, temp / "Prints");
    controls::testing::saveScreenshot(*chooser, "export_folder_chooser");
    // Moves to the parent first, so that Gallery is an entry that can be selected there rather
    // than the folder being shown.
    chooser->setDirectory(qpath(temp.path()));
    chooser->selectFile(qpath(temp / "Gallery"));
    pressConfirm(*chooser);
    platform::mainQueue().drain();
    auto* sheet = w.root().exportOverlay()->sheet();
    ASSERT_NE(sheet, nullptr);
    // Gallery lies outside the test's HOME, so its full path is expected.
    EXPECT_EQ(sheet->destinationText().text(), qpath(temp / "Gallery"));
    sheet->cancel();
    platform::mainQueue().drain();
}

TEST(FolderChoosers, AMissingDefaultDestinationStaysAndIsMadeByTheExport)
{
    ShellWindow w;
    testing_support::TempFolder temp;
    ScopedHome home(temp / "home");
    const fs::path pictures = temp / "home" / "Pictures";
    // Only Pictures is made. The export folder inside it is left missing, so the chooser has to
    // fall back to its parent.
    fs::create_directories(pictures);
    const fs::path exports = pictures / "Vellomarine Exports";

    // The chooser opens beside the folder it would make, and choosing nothing changes nothing.
    QFileDialog* chooser = openExportChooser(w);
    ASSERT_NE(chooser, nullptr);
    expectShowsFolder(*chooser, pictures);
    chooser->reject();
    platform::mainQueue().drain();
    auto* sheet = w.root().exportOverlay()->sheet();
    ASSERT_NE(sheet, nullptr);
    // The destination is under the test's HOME, which is shortened to "~" here.
    EXPECT_EQ(sheet->destinationText().text(), QStringLiteral("~/Pictures/Vellomarine Exports"));
    // Shows that neither opening the sheet nor the rejected chooser made the folder, so the export
    // below must be what makes it.
    ASSERT_FALSE(fs::exists(exports));

    sheet->exportPhotos();
    // Both conditions are needed: the exporter may not be running yet just after the call, and a
    // file may exist before its export has ended.
    EXPECT_TRUE(drainUntil(
        [&] { return !w.shell().exporter().running() && fs::exists(exports / "pentax_ist_d.jpg"); }));
}

TEST(FolderChoosers, TheSidebarRevealsTheFolderItself)
{
    struct Case {
        const char* name;
        bool fileManagerAnswers;
    };
    for (const Case c : {Case{"a file manager answers", true}, Case{"no file manager", false}}) {
        SCOPED_TRACE(c.name);
        ShellWindow w;
        QStringList asked;
        QUrl opened;
        // The first function stands for the file manager and its result says whether it answered;
        // the second opens a folder and is expected only when the first returns false. Both record
        // what they were given.
        w.root().setRevealServices({[&](const QStringList& uris) {
                                                   asked = uris;
                                                   return c.fileManagerAnswers;
                                               },
                                               [&](const QUrl& folder) {
                                                   opened = folder;
                                                   return true;
                                               }});
        app::SidebarRow* row = app_testing::sidebarRowTitled(w, QStringLiteral("Photos"));
        ASSERT_NE(row, nullptr);
        QMenu* menu = app_testing::openRowMenu(*row);
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("Show in File Manager")) {
                // Return triggers the menu's active action, so the entry has to be made active
                // first.
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
            }
        }
        // Closes a menu that is still open, for instance when no entry had that text.
        if (menu->isVisible())
            menu->close();
        platform::mainQueue().drain();

        // The request is a list of one fully encoded URI, in which a space in the path would read
        // %20.
        EXPECT_EQ(asked, QStringList{QUrl::fromLocalFile(qpath(w.photos())).toString(QUrl::FullyEncoded)});
        if (c.fileManagerAnswers) {
            // A QUrl that was never assigned is invalid, so this shows the second function was not
            // called.
            EXPECT_FALSE(opened.isValid());
        } else {
            // Without a file manager the parent is opened, where the folder itself can be seen
            // among its neighbours.
            EXPECT_EQ(opened, QUrl::fromLocalFile(qpath(w.photos().parent_path())));
        }
    }
}

} // namespace

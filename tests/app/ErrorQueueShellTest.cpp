// Two failures one after the other in the real main window: the second waits behind the first
// alert, and each is seen.
#include "ShellWindow.h"

#include "core/Sidecar.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"
#include "support/DrainUntil.h"
#include "support/TempFolder.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using app_testing::ShellWindow;

// The first failure comes from reading edits and the second from saving one, so the two alerts
// differ in their heading and can be told apart by text.
TEST(ErrorQueueShell, AFailureWhileAnAlertIsShownGetsItsOwnAlertAfterIt)
{
    const std::string damaged = "pentax_ist_d.jpg";
    const std::string blocked = "sony_dsc_h9.jpg";
    // The damaged file has to be there when the library reads the folder, because the first alert
    // comes from that read.
    ShellWindow w({damaged, blocked}, [&](const fs::path& folder) {
        const core::Sidecar sidecar;
        testing_support::writeText(sidecar.fileFor(folder / damaged), "not json");
        // A folder where the other photo's edit file goes: that file can be neither read nor replaced.
        fs::create_directories(sidecar.fileFor(folder / blocked) / "inside");
    });
    QMessageBox* first = w.waitForBox(QStringLiteral("errorAlert"));
    ASSERT_NE(first, nullptr);
    const QString firstText = first->informativeText();
    // Only the start is compared: the heading, a line break and the damaged photo's name. What
    // follows is left open.
    EXPECT_TRUE(firstText.startsWith(QStringLiteral("Couldn't read some edits:\n") + QString::fromStdString(damaged)))
        << firstText.toStdString();

    library::LibraryStore& library = w.shell().library();
    core::Adjustments edit;
    edit.exposure = 1;
    library.commitEdit({{w.photos() / blocked, edit}});
    // An empty task run with sync returns only after the work queued before it, including the
    // save. The drain then delivers the outcome to the main thread, so the order of these two
    // lines matters.
    library.io()->sync([] {});
    platform::mainQueue().drain();
    ASSERT_TRUE(library.errorMessage());
    EXPECT_EQ(w.shownBox(QStringLiteral("errorAlert")), first);
    EXPECT_EQ(first->informativeText(), firstText) << "the first failure stays until it has been seen";

    ASSERT_EQ(first->buttons().size(), 1);
    QTest::mouseClick(first->buttons().front(), Qt::LeftButton);
    ASSERT_TRUE(testing_support::drainUntil([&] {
        QMessageBox* shown = w.shownBox(QStringLiteral("errorAlert"));
        // Waits for a different text, not just for a box, since the first one may still be up
        // right after the click.
        return shown && shown->informativeText() != firstText;
    }));
    QMessageBox* second = w.shownBox(QStringLiteral("errorAlert"));
    EXPECT_TRUE(second->informativeText().startsWith(QStringLiteral("Edits haven't been saved:\n")
                                                     + QString::fromStdString(blocked)))
        << second->informativeText().toStdString();

    QTest::keyClick(second, Qt::Key_Escape);
    ASSERT_TRUE(testing_support::drainUntil([&] { return w.shownBox(QStringLiteral("errorAlert")) == nullptr; }));
    // With both failures seen, nothing is left waiting and the store's message is empty.
    EXPECT_FALSE(library.errorMessage());
}

} // namespace

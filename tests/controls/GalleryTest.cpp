/*
 * Runs the gallery program as a separate process and checks that it writes four readable,
 * non-empty pictures into the artifacts folder.
 */
#include "WidgetHarness.h"
#include "support/HangLimit.h"

#include <QDir>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

TEST(Gallery, WritesEveryPictureWithContent)
{
    const QString folder = QStringLiteral(VELLOMARINE_ARTIFACTS_DIR "/gallery");
    // Clears the pictures of an earlier run, which could otherwise pass for new ones.
    QDir(folder).removeRecursively();
    QProcess gallery;
    gallery.start(QStringLiteral(VELLOMARINE_GALLERY), {folder});
    // The time limit turns a hanging program into a failure, and the exit code is read only once
    // the process has ended.
    ASSERT_TRUE(gallery.waitForFinished(testing_support::kHangLimitMilliseconds));
    ASSERT_EQ(gallery.exitCode(), 0) << gallery.readAllStandardError().toStdString();
    for (const char* name : {"controls-light.png", "controls-dark.png", "controls-reduced-motion-light.png",
                             "controls-reduced-motion-dark.png"}) {
        SCOPED_TRACE(name);
        const QImage picture(QDir(folder).filePath(QString::fromLatin1(name)));
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(controls::testing::hasContent(picture));
    }
}

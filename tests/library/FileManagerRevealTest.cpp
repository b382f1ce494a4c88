/*
 * Checks that photos are first offered to the file manager as file URIs, and that their folder is
 * opened if it does not answer. Both services are lambdas that record their argument and return a
 * chosen answer, so no desktop is needed.
 */
#include "library/FileManagerReveal.h"

#include <gtest/gtest.h>

namespace {

TEST(FileManagerReveal, AsksTheFileManagerFirstAndOpensTheFolderWhenNoOneAnswers)
{
    struct Case {
        const char* name;
        bool fileManagerAnswers;
        bool expectFolderOpened;
    };
    for (const Case c : {Case{"file manager answers", true, false}, Case{"no file manager", false, true}}) {
        SCOPED_TRACE(c.name);
        QStringList asked;
        QUrl opened;
        const library::RevealServices services{[&](const QStringList& uris) {
                                                   asked = uris;
                                                   return c.fileManagerAnswers;
                                               },
                                               [&](const QUrl& folder) {
                                                   opened = folder;
                                                   return true;
                                               }};
        EXPECT_TRUE(library::revealInFileManager({"/photos/Trip 1/IMG_1.JPG", "/photos/Trip 1/IMG_2.JPG"}, services));
        // The space in the folder name must be written as %20 in the URIs, while the path of the
        // opened folder below has it back as a plain space.
        EXPECT_EQ(asked, (QStringList{"file:///photos/Trip%201/IMG_1.JPG", "file:///photos/Trip%201/IMG_2.JPG"}));
        // A default-made QUrl is invalid, so it turns valid only if the second service was called.
        EXPECT_EQ(opened.isValid(), c.expectFolderOpened);
        if (c.expectFolderOpened) {
            EXPECT_EQ(opened.toLocalFile(), QStringLiteral("/photos/Trip 1"));
        }
    }
    // With no paths there is nothing to show, and the result is false.
    EXPECT_FALSE(library::revealInFileManager({}, library::RevealServices{}));
}

// A name from an old card in Latin-1 is bytes that are not UTF-8: the URI must carry those bytes,
// not replacement characters that name a file that does not exist.
TEST(FileManagerReveal, NamesThatAreNotUtf8KeepTheirBytesInTheUris)
{
    QStringList asked;
    QUrl opened;
    const library::RevealServices services{[&](const QStringList& uris) {
                                               asked = uris;
                                               return false;
                                           },
                                           [&](const QUrl& folder) {
                                               opened = folder;
                                               return true;
                                           }};
    EXPECT_TRUE(library::revealInFileManager({"/photos/caf\xE9/\xE9t\xE9 100%.jpg"}, services));
    // Each byte E9 becomes %E9, the space %20 and the percent sign itself %25.
    EXPECT_EQ(asked, QStringList{"file:///photos/caf%E9/%E9t%E9%20100%25.jpg"});
    // Compared in encoded form, since a QString holds characters and could not show the raw byte.
    EXPECT_EQ(opened.toEncoded(), QByteArray("file:///photos/caf%E9"));
}

} // namespace

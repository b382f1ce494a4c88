/*
 * Walks a table of export errors and checks that the free function, the exception's message and
 * the exception's stored error agree, so wording changed in one place must be changed here too.
 */
#include "core/ExportError.h"

#include <gtest/gtest.h>

using core::ExportError;

TEST(ExportError, EachCaseHasItsUserText)
{
    struct Case {
        ExportError error;
        const char* text;
    } const cases[] = {
        {ExportError::unreadable, "The file couldn't be read."},
        {ExportError::renderFailed, "The photo couldn't be rendered."},
        {ExportError::writeFailed, "The file couldn't be written."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core::userText(c.error), c.text);
        const core::ExportException exception(c.error);
        EXPECT_STREQ(exception.what(), c.text);
        EXPECT_EQ(exception.error(), c.error);
    }
}

/*
 * Checks the wording of counts: the digits, the choice between singular and plural, and the
 * grouping of thousands. A table drives the full phrase and the noun on its own through the same
 * cases, under a default locale whose grouping differs from the expected one. A second test looks
 * at the digits alone.
 */
#include "core/CountPhrase.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using core::Digits;

// Only exactly one thing is singular; none, many and the grouped thousands read plural, and the
// noun comes out as given (a phrase, capitals) whatever the user's locale.
TEST(CountPhrase, TheSingularBelongsToExactlyOne)
{
    struct Case {
        // Signed and 64 bits wide: -1 takes the plural, and the largest value must print in full.
        std::int64_t count;
        const char16_t* one;
        const char16_t* many;
        Digits digits;
        const char* expected;
    };
    const Case cases[] = {
        {0, u"photo", u"photos", Digits::plain, "0 photos"},
        {1, u"photo", u"photos", Digits::plain, "1 photo"},
        {2, u"photo", u"photos", Digits::plain, "2 photos"},
        {1234, u"photo", u"photos", Digits::plain, "1234 photos"},
        {0, u"photo", u"photos", Digits::grouped, "0 photos"},
        {1, u"photo", u"photos", Digits::grouped, "1 photo"},
        {2, u"photo", u"photos", Digits::grouped, "2 photos"},
        {1234, u"photo", u"photos", Digits::grouped, "1,234 photos"},
        {1'234'567, u"photo", u"photos", Digits::grouped, "1,234,567 photos"},
        {1, u"matching photo", u"matching photos", Digits::plain, "1 matching photo"},
        {11, u"matching photo", u"matching photos", Digits::plain, "11 matching photos"},
        {1, u"Photo", u"Photos", Digits::plain, "1 Photo"},
        {21, u"Photo", u"Photos", Digits::plain, "21 Photos"},
        {1, u"day", u"days", Digits::plain, "1 day"},
        {-1, u"day", u"days", Digits::plain, "-1 days"},
        {1001, u"favourite", u"favourites", Digits::grouped, "1,001 favourites"},
        {std::numeric_limits<std::int64_t>::max(), u"photo", u"photos", Digits::plain,
         "9223372036854775807 photos"},
    };
    // A default-constructed QLocale copies the current default, which is kept here for the end of
    // the test.
    const QLocale previous;
    // German groups with a dot, so code that followed the default locale would give "1.234"
    // instead of "1,234".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // grouping must not follow it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(core::countPhrase(c.count, c.one, c.many, c.digits).toStdString(), c.expected);
        EXPECT_EQ(core::nounForCount(c.count, c.one, c.many), c.count == 1 ? c.one : c.many);
    }
    // The default locale is shared by the whole process. The loop uses EXPECT and not ASSERT, so a
    // failed case does not skip this restore.
    QLocale::setDefault(previous);
}

TEST(CountPhrase, DigitsAloneAreGroupedOnlyWhenAsked)
{
    // Without the second argument the digits stay ungrouped.
    EXPECT_EQ(core::countDigits(1234), QStringLiteral("1234"));
    EXPECT_EQ(core::countDigits(1234, Digits::grouped), QStringLiteral("1,234"));
    EXPECT_EQ(core::countDigits(-1500, Digits::grouped), QStringLiteral("-1,500"));
    EXPECT_EQ(core::countDigits(999, Digits::grouped), QStringLiteral("999"));
}

} // namespace

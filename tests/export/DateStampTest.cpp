/*
 * Follows the date stamp from a photo's capture date through its text and glyph outlines to the
 * pixels in the finished picture. The text and rendering tests work on fixed dates and strings,
 * the placement and colour tests stamp plain black photos and measure what was painted, and the
 * capture tests read real JPEGs or edited copies of them. Expected geometry is stated as shares of
 * the glyph height or of the photo's shorter side. The sample files are found by relative path, so
 * the tests depend on the working directory.
 */
#include "export/DateStamp.h"

#include "core/Photo.h"

#include "ExportTestPixels.h"
#include "support/TempFolder.h"

#include <exiv2/exiv2.hpp>

#include <QDateTime>

#include <gtest/gtest.h>

using exporting::DateStamp;
using exporting::DateStampStyle;

namespace {

// Reads the fields in the machine's local time zone, so expected texts hold wherever the tests
// run. Noon by default keeps the calendar day well away from midnight.
core::Date localDate(int year, int month, int day, int hour = 12)
{
    return core::Date{double(QDateTime(QDate(year, month, day), QTime(hour, 0)).toSecsSinceEpoch())};
}

} // namespace

TEST(DateStamp, TextOrdersDayAndMonthByStyle)
{
    struct Case {
        core::Date date;
        DateStampStyle style;
        std::optional<QString> text;
    };
    // 7 March reads differently in the two orders, and the year 2000 checks that its two digits
    // keep their zeros. The style none gives no text at all, not an empty one.
    const Case cases[] = {
        {localDate(2024, 3, 7), DateStampStyle::dayMonthYear, QStringLiteral("07.03.24")},
        {localDate(2024, 3, 7), DateStampStyle::monthDayYear, QStringLiteral("03.07.24")},
        {localDate(2000, 12, 31), DateStampStyle::dayMonthYear, QStringLiteral("31.12.00")},
        {localDate(1999, 1, 2), DateStampStyle::monthDayYear, QStringLiteral("01.02.99")},
        {localDate(2024, 3, 7), DateStampStyle::none, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.style));
        EXPECT_EQ(DateStamp::text(c.date, c.style), c.text);
    }
}

TEST(DateStamp, TextUsesTheGivenTimeZone)
{
    // Half past eleven in the evening UTC is 00:30 on the 8th one hour further east, so the same
    // instant must give two different days.
    const core::Date lateEvening{double(QDateTime(QDate(2024, 3, 7), QTime(23, 30), QTimeZone::utc()).toSecsSinceEpoch())};
    EXPECT_EQ(DateStamp::text(lateEvening, DateStampStyle::dayMonthYear, QTimeZone::utc()), QStringLiteral("07.03.24"));
    EXPECT_EQ(DateStamp::text(lateEvening, DateStampStyle::dayMonthYear, QTimeZone(3600)), QStringLiteral("08.03.24"));
}

TEST(DateStamp, BitmapSizeFollowsTheGlyphHeight)
{
    struct Case {
        double height;
        QSize size;
    };
    // The bitmap is 1.4 glyph heights tall, rounded up to whole pixels: 1.4 × 104 = 145.6 gives
    // 146, and 1.4 × 6 = 8.4 gives 9.
    for (const Case c : {Case{104, QSize(535, 146)}, Case{6, QSize(31, 9)}}) {
        SCOPED_TRACE(c.height);
        const auto stamp = DateStamp::render(QStringLiteral("07.03.24"), c.height);
        ASSERT_TRUE(stamp);
        EXPECT_EQ(stamp->image.size(), c.size);
        // The shapes lie inside the bitmap, above the bottom margin.
        EXPECT_GE(stamp->shapeBoundsYUp.left(), 0);
        EXPECT_LE(stamp->shapeBoundsYUp.right(), c.size.width());
        // With y up, QRectF's top() is the lower edge. At a height of 104 the shapes run from 20.8
        // to 124.8, exactly one glyph height.
        EXPECT_NEAR(stamp->shapeBoundsYUp.top(), 0.2 * c.height, 1e-9);
        EXPECT_NEAR(stamp->shapeBoundsYUp.bottom(), 1.2 * c.height, 1e-9);
    }
}

TEST(DateStamp, DigitsKeepAFixedPitchAndTheOneIsNarrow)
{
    // At this height the point's advance, measured below as the right edge of "8.8" less that of
    // "88", comes to 24.
    const double h = 100;
    const QRectF one = DateStamp::outline(QStringLiteral("1"), h).boundingRect();
    const QRectF zero = DateStamp::outline(QStringLiteral("0"), h).boundingRect();
    EXPECT_LT(one.width(), zero.width() / 2);
    // A one in front shifts nothing behind it.
    EXPECT_DOUBLE_EQ(DateStamp::outline(QStringLiteral("18"), h).boundingRect().right(),
                     DateStamp::outline(QStringLiteral("88"), h).boundingRect().right());
    // The point advances less than a digit.
    EXPECT_NEAR(DateStamp::outline(QStringLiteral("8.8"), h).boundingRect().right()
                    - DateStamp::outline(QStringLiteral("88"), h).boundingRect().right(),
                0.24 * h, 1e-9);
}

TEST(DateStamp, ApplyPlacesTheStampInsetFromTheBottomRight)
{
    struct Case {
        int width, height;
        bool stamped;
    };
    // The last two cases sit on either side of the limit: one row less and the stamp is refused,
    // with the photo left untouched.
    for (const Case c : {Case{600, 400, true}, Case{400, 600, true}, Case{100, 33, true}, Case{100, 32, false}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        auto photo = export_test::solidPhoto(c.width, c.height, 0, 0, 0);
        EXPECT_EQ(DateStamp::apply(QStringLiteral("07.03.24"), photo), c.stamped);
        const QRect painted = export_test::paintedBounds(photo, 0);
        if (!c.stamped) {
            EXPECT_TRUE(painted.isNull());
            continue;
        }
        const double shorter = std::min(c.width, c.height);
        // For 600 × 400 the shorter side is 400, so the inset is 20 and the stamp should end at x
        // = 580 and y = 380.
        const double inset = 0.05 * shorter;
        ASSERT_FALSE(painted.isNull());
        // Anti-aliasing touches at most the pixel the edge runs through.
        EXPECT_NEAR(painted.right() + 1, c.width - inset, 1.0);
        EXPECT_NEAR(painted.bottom() + 1, c.height - inset, 1.0);
        // The floor of 6 pixels takes over when the shorter side is under about 231. At 400 the
        // height is 10.4; at 33 the share would be under 1.
        const double height = std::max(0.026 * shorter, 6.0);
        EXPECT_NEAR(painted.height(), height, 1.0);
    }
}

TEST(DateStamp, StampColourIsTheWarmOrangeInEachSpace)
{
    const auto centreColour = [](exporting::OutputSpace space) {
        // A black photo adds nothing of its own, so each value read back comes from the stamp. At
        // 1200 pixels the digits are about 31 tall, giving strokes with fully covered pixels
        // inside.
        auto photo = export_test::solidPhoto(1200, 1200, 0, 0, 0, space);
        DateStamp::apply(QStringLiteral("88.88.88"), photo);
        // Middle of the last digit's lower-right segment: fully covered.
        const QRect painted = export_test::paintedBounds(photo, 0);
        const auto row = photo.row(painted.bottom() - painted.height() / 4);
        // Anti-aliased pixels at a stroke's edge are darker, so the one with the most red is taken
        // as fully covered. Its three channels are kept together, so the colour is one that really
        // occurs.
        std::array<int, 3> brightest{};
        for (int x = painted.left(); x <= painted.right(); ++x)
            if (row[4 * x] > brightest[0])
                brightest = {row[4 * x], row[4 * x + 1], row[4 * x + 2]};
        return brightest;
    };
    const auto srgb = centreColour(exporting::OutputSpace::sRGB);
    // Over black the stamp's colour arrives multiplied by 0.95, so red should be about 0.92 of the
    // 16-bit range.
    EXPECT_NEAR(srgb[0] / 65535.0, 0.969 * 0.95, 0.005);
    EXPECT_NEAR(srgb[1] / 65535.0, 0.627 * 0.95, 0.005);
    EXPECT_NEAR(srgb[2] / 65535.0, 0.149 * 0.95, 0.005);
    // The same colour in Display P3 has less red and more blue in its numbers.
    const auto p3 = centreColour(exporting::OutputSpace::displayP3);
    EXPECT_LT(p3[0], srgb[0]);
    EXPECT_GT(p3[2], srgb[2]);
}

TEST(DateStamp, CaptureDateReadsTheOriginalDate)
{
    const auto date = DateStamp::captureDate("../shared/testdata/jpeg/apple_iphone6plus_gps.jpg");
    ASSERT_TRUE(date);
    // The expected time is 13:32:37 local. localDate takes whole hours only, so the minutes and
    // seconds are added as 32 × 60 + 37.
    EXPECT_EQ(date->secondsSince1970, localDate(2014, 10, 31, 13).secondsSince1970 + 32 * 60 + 37);
}

TEST(DateStamp, CaptureDateTrimsAndFallsBack)
{
    testing_support::TempFolder temp;
    // Each case edits its own copy in the temporary folder, which leaves the shared test photo
    // unchanged.
    const auto copy = [&](const char* name) {
        const auto target = temp / name;
        std::filesystem::copy_file("../shared/testdata/jpeg/pentax_ist_d.jpg", target);
        return target;
    };
    // Metadata is read before the change because writing stores the whole set again; tags the
    // change does not touch are thereby kept.
    const auto rewrite = [](const std::filesystem::path& file, const std::function<void(Exiv2::ExifData&)>& change) {
        auto image = Exiv2::ImageFactory::open(file.string());
        image->readMetadata();
        change(image->exifData());
        image->writeMetadata();
    };

    const auto padded = copy("padded.jpg");
    rewrite(padded, [](Exiv2::ExifData& exif) {
        // The trailing space and tab must be trimmed for the date to be read.
        exif["Exif.Photo.DateTimeOriginal"] = std::string("2024:03:07 10:00:00 \t");
    });
    const auto paddedDate = DateStamp::captureDate(padded);
    ASSERT_TRUE(paddedDate);
    EXPECT_EQ(DateStamp::text(*paddedDate, DateStampStyle::monthDayYear), QStringLiteral("03.07.24"));

    const auto digitised = copy("digitised.jpg");
    rewrite(digitised, [](Exiv2::ExifData& exif) {
        // The original date is present but unreadable, which must lead on to the digitised date
        // just as a missing one would.
        exif["Exif.Photo.DateTimeOriginal"] = std::string("not a date");
        exif["Exif.Photo.DateTimeDigitized"] = std::string("2021:05:06 07:08:09");
    });
    EXPECT_EQ(DateStamp::text(*DateStamp::captureDate(digitised), DateStampStyle::dayMonthYear), QStringLiteral("06.05.21"));

    const auto undated = copy("undated.jpg");
    rewrite(undated, [](Exiv2::ExifData& exif) { exif.clear(); });
    // Read after the rewrite, so that these facts and captureDate look at the same state of the
    // file.
    const auto facts = core::readEntryFacts(undated);
    ASSERT_TRUE(facts);
    EXPECT_EQ(DateStamp::captureDate(undated), facts->created); // the file's birth time, where kept
}

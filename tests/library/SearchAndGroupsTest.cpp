/*
 * Checks the text search over photos, the wording of shutter times and the grouping of edited
 * photos by day. A photo and its metadata are turned into one search text, a typed query is parsed
 * into tokens, and matchesQuery compares the two, asking callbacks whether the photo is edited or
 * a favourite. Tests whose texts depend on the language set the default locale first and restore
 * it on leaving.
 */
#include "library/SearchText.h"
#include "library/grid/EditDayGroups.h"
#include "library/grid/NumberText.h"
#include "library/grid/SearchQuery.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

/// Sets the default locale for one test and puts the previous one back.
class ScopedLocale {
public:
    // The old default is stored before the body runs, so it is read before setDefault replaces it.
    explicit ScopedLocale(const QLocale& locale) : m_previous(QLocale()) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

core::Photo samplePhoto()
{
    core::Photo photo;
    photo.url = "/photos/DCIM/IMG_0042.CR3";
    photo.name = "IMG_0042";
    photo.isRaw = true;
    return photo;
}

core::PhotoMeta sampleMeta()
{
    core::PhotoMeta meta;
    meta.camera = "Canon EOS R5";
    meta.lens = "RF24-70mm F2.8 L IS USM";
    meta.focalLength = 35;
    meta.iso = 400;
    meta.aperture = 1.8;
    meta.shutter = 1.0 / 250;
    // Monday 1 May 2023, 12:00 UTC: the same day in every time zone the tests run in.
    meta.taken = core::Date{1682942400};
    meta.width = 6000;
    meta.height = 4000;
    return meta;
}

// Both callbacks answer no, so a query can only be found through the text itself.
bool finds(const std::string& text, const QString& query)
{
    return library::matchesQuery(text, library::parseQuery(query), [] { return false; }, [] { return false; });
}

TEST(PhotoSearch, CommonWaysOfWritingShotDetailsFindThePhoto)
{
    const ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    const core::PhotoMeta meta = sampleMeta();
    const std::string text = library::photoSearchText(samplePhoto(), &meta);
    // "canon r5" leaves out the "EOS" in between, so words are matched one by one and not as a
    // phrase. "dcim" comes from the folder in the path.
    for (const char* query : {"35mm", "35 mm", "f/1.8", "ƒ/1.8", "iso 400", "ISO400", "1/250", "2023", "May", "monday",
                              "6000x4000", "canon r5", "dcim", "raw"}) {
        SCOPED_TRACE(query);
        EXPECT_TRUE(finds(text, QString::fromUtf8(query)));
    }
    EXPECT_FALSE(finds(text, QStringLiteral("23,5mm")));
    EXPECT_FALSE(finds(text, QStringLiteral("nikon")));
}

TEST(PhotoSearch, GermanLocaleAddsItsDecimalComma)
{
    const ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
    core::PhotoMeta meta = sampleMeta();
    // A focal length with a fraction is needed here, as 35 has no decimal sign. Both "23,5" and
    // "23.5" must match: the locale's form is added and doesn't replace the other.
    meta.focalLength = 23.5;
    const std::string text = library::photoSearchText(samplePhoto(), &meta);
    EXPECT_TRUE(finds(text, QStringLiteral("23,5mm")));
    EXPECT_TRUE(finds(text, QStringLiteral("23.5 mm")));
    EXPECT_TRUE(finds(text, QStringLiteral("montag")));
}

TEST(PhotoSearch, QueryFoldsCaseAndAccentsAndKnowsEditedAndFavorites)
{
    const auto query = library::parseQuery(QStringLiteral("  ÉDITED   Fav "));
    EXPECT_EQ(query.tokens, (std::vector<std::string>{"edited", "fav"}));
    EXPECT_TRUE(query.wantsEdited);
    EXPECT_TRUE(query.wantsFavorite);
    EXPECT_TRUE(library::parseQuery(QStringLiteral("   ")).isEmpty());
    // Two letters are too few to mean "edited", while "edi" below is enough.
    EXPECT_FALSE(library::parseQuery(QStringLiteral("ed")).wantsEdited);
    EXPECT_EQ(library::parseQuery(QStringLiteral("canon")), library::parseQuery(QStringLiteral("canon ")));

    const std::string text = "img_1.jpg emile";
    const auto edited = [] { return true; };
    const auto plain = [] { return false; };
    // "edi" isn't in the text, so the match can only come from the first callback. "ed" isn't in
    // it either and doesn't ask that callback, so it fails.
    EXPECT_TRUE(library::matchesQuery(text, library::parseQuery(QStringLiteral("edi")), edited, plain));
    EXPECT_FALSE(library::matchesQuery(text, library::parseQuery(QStringLiteral("ed")), edited, plain));
    // The last argument answers for favourites; the lambda named edited is used there just because
    // it returns true. "Émile" is found as "emile" in the text.
    EXPECT_TRUE(library::matchesQuery(text, library::parseQuery(QStringLiteral("heart Émile")), plain, edited));
    // "emile" alone would match, but "heart" fails without a favourite, so every token has to
    // hold.
    EXPECT_FALSE(library::matchesQuery(text, library::parseQuery(QStringLiteral("heart emile")), plain, plain));
}

TEST(PhotoSearch, ShutterTexts)
{
    const ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    // A fraction is used when one over the time is close to a whole number: 1 / 0.3333 is about 3,
    // but 1 / 0.6 is about 1.67, so that stays a decimal. Zero and negative times have no meaning.
    const std::vector<std::pair<double, const char*>> cases{
        {0.3333, "1/3 s"}, {0.5, "1/2 s"}, {0.6, "0.6 s"}, {1, "1 s"}, {2.5, "2.5 s"}, {0, "Unknown"}, {-1, "Unknown"}};
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(library::shutterText(seconds).toStdString(), expected) << seconds;
}

TEST(EditDayGroups, TodayYesterdayOlderAndUnknownUnderAFixedClock)
{
    const ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const QTimeZone zone(QByteArrayLiteral("Europe/Berlin"));
    const QDateTime now(QDate(2026, 12, 14), QTime(10, 0), zone);
    const auto at = [&](QDate day, QTime time) {
        return core::Date{static_cast<double>(QDateTime(day, time, zone).toMSecsSinceEpoch()) / 1000.0};
    };
    std::vector<core::Photo> photos(5);
    const char* files[] = {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg", "/p/e.jpg"};
    for (int i = 0; i < 5; ++i)
        photos[i].url = files[i];
    // Ten past midnight in Berlin is 23:10 UTC on the day before, so the day must be taken in the
    // zone of now. b is only about ten hours old and still belongs to yesterday.
    const library::PathMap<core::Date> dates{{"/p/a.jpg", at(QDate(2026, 12, 14), QTime(0, 10))},
                                             {"/p/b.jpg", at(QDate(2026, 12, 13), QTime(23, 50))},
                                             {"/p/c.jpg", at(QDate(2026, 12, 13), QTime(8, 0))},
                                             {"/p/d.jpg", at(QDate(2026, 12, 7), QTime(8, 0))}};
    const auto groups = library::editDayGroups(photos, dates, now);
    // start is the index of a group's first photo: a at 0, b and c from 1, d at 3, and e, which
    // has no date, at 4.
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].start, 0u);
    EXPECT_EQ(groups[0].title, QStringLiteral("Today · 14 December 2026"));
    EXPECT_EQ(groups[1].start, 1u);
    EXPECT_EQ(groups[1].title, QStringLiteral("Yesterday · 13 December 2026"));
    EXPECT_EQ(groups[2].start, 3u);
    EXPECT_EQ(groups[2].title, QStringLiteral("7 December 2026"));
    EXPECT_EQ(groups[3].start, 4u);
    EXPECT_EQ(groups[3].title, QStringLiteral("Edit date unknown"));
    EXPECT_TRUE(library::editDayGroups({}, dates, now).empty());
}

} // namespace

// The texts of the shot line: exposure pieces, the camera line, camera names and capture dates.
#include "editor_views/ShotInfoText.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using core::PhotoMeta;
using editor_views::CameraPiece;
using editor_views::StyledText;

/// A styled text written out with its unit runs in brackets: "[ƒ/]2.8".
QString marked(const StyledText& text)
{
    // Only unit runs get brackets, one pair per run, so a unit that loses its style fails a
    // comparison even when its characters are right. Neighbouring plain runs are simply joined.
    QString out;
    for (const auto& run : text)
        out += run.unit ? QLatin1Char('[') + run.text + QLatin1Char(']') : run.text;
    return out;
}

// One string per item, so a comparison of the lists also checks how many pieces there are and in
// which order.
QStringList marked(const std::vector<StyledText>& items)
{
    QStringList out;
    for (const StyledText& item : items)
        out << marked(item);
    return out;
}

/// Qt's newer locale data puts a narrow no-break space before AM/PM; the tests read a plain one.
QString plainSpaces(QString text) { return text.replace(QChar(0x202F), QLatin1Char(' ')); }

/// The process locale for one test: `shutterText` reads it.
class ScopedDefaultLocale {
public:
    // The body runs after `m_saved` is initialised, so the earlier locale is already kept when the
    // default changes.
    explicit ScopedDefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    // Restoring in the destructor also covers a test that leaves early, so the next test does not
    // inherit this locale.
    ~ScopedDefaultLocale() { QLocale::setDefault(m_saved); }

private:
    // A default-constructed QLocale takes the default locale of that moment, here the one from
    // before `setDefault`.
    QLocale m_saved;
};

// Builds a record from the exposure fields alone, with the shutter time in seconds. An argument of
// `{}` leaves its field unknown, as in `exposure(8, {}, 100, {})`, which knows only aperture and
// ISO.
PhotoMeta exposure(std::optional<double> aperture, std::optional<double> shutter, std::optional<std::int64_t> iso,
                   std::optional<double> focal)
{
    PhotoMeta meta;
    meta.aperture = aperture;
    meta.shutter = shutter;
    meta.iso = iso;
    meta.focalLength = focal;
    return meta;
}

TEST(ShotItems, EachKnownFieldGivesOnePieceWithItsUnitInTheUnitStyle)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // `shotItems` is given its locale, but the shutter text follows the process locale, so both
    // must be English for expectations such as "0.6" to hold on a machine set to another language.
    const ScopedDefaultLocale process(english);
    struct Case {
        const char* name;
        PhotoMeta meta;
        QStringList expected;
    };
    // The numbers sit around the rounding rules. 5.66 gives 5.7, while 3.96 rounds to 4.0 and is
    // written "4" without the decimal. 0.004 s is exactly 1/250 and 0.5 s is 1/2, but 1 / 0.55 is
    // about 1.8, far from a whole number, so that time is written as a rounded decimal. A time of
    // 0 yields one plain run, with no unit split off.
    const Case cases[] = {
        {"all four", exposure(2.8, 1.0 / 250, 400, 35), {"[ƒ/]2.8", "1/250[ s]", "[ISO ]400", "35[ mm]"}},
        {"nothing known", exposure({}, {}, {}, {}), {}},
        {"aperture and ISO only", exposure(8, {}, 100, {}), {"[ƒ/]8", "[ISO ]100"}},
        {"f-number rounded to one digit", exposure(1.4142, {}, {}, {}), {"[ƒ/]1.4"}},
        {"f-number rounding up", exposure(5.66, {}, {}, {}), {"[ƒ/]5.7"}},
        {"f-number whole after rounding", exposure(3.96, {}, {}, {}), {"[ƒ/]4"}},
        {"1/8000 s", exposure({}, 1.0 / 8000, {}, {}), {"1/8000[ s]"}},
        {"0.004 s reads 1/250 s", exposure({}, 0.004, {}, {}), {"1/250[ s]"}},
        {"half a second is a fraction", exposure({}, 0.5, {}, {}), {"1/2[ s]"}},
        {"0.55 s in decimals", exposure({}, 0.55, {}, {}), {"0.6[ s]"}},
        {"2 s", exposure({}, 2, {}, {}), {"2[ s]"}},
        {"30 s", exposure({}, 30, {}, {}), {"30[ s]"}},
        {"a time the formatter cannot write stays whole", exposure({}, 0, {}, {}), {"Unknown"}},
        {"ISO in the hundred thousands", exposure({}, {}, 102400, {}), {"[ISO ]102400"}},
        {"focal length with a decimal", exposure({}, {}, {}, 4.5), {"4.5[ mm]"}},
        {"focal length rounded to one digit", exposure({}, {}, {}, 18.74), {"18.7[ mm]"}},
        {"focal length whole after rounding", exposure({}, {}, {}, 105.04), {"105[ mm]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(marked(editor_views::shotItems(c.meta, english)), c.expected);
    }

    // A record holding nothing but the equivalent must give no piece at all, which also shows that
    // it does not stand in for a missing focal length.
    PhotoMeta only35;
    only35.focal35 = 50;
    EXPECT_TRUE(editor_views::shotItems(only35, english).empty()) << "the 35 mm equivalent is not shown";
    // No shutter time is set here, so the English process locale plays no part and the decimal
    // commas come from the locale passed in.
    EXPECT_EQ(marked(editor_views::shotItems(exposure(2.8, {}, {}, 23.5), QLocale(QLocale::German))),
              (QStringList{"[ƒ/]2,8", "23,5[ mm]"}))
        << "numbers in the locale's own notation";
}

TEST(CameraLine, CameraAndDateWithADotBetweenOnlyWhenBothAreKnown)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // A fixed "now" keeps the date wording independent of the day the test runs.
    const QDateTime now(QDate(2024, 3, 9), QTime(15, 0));
    // `core::Date` is built from seconds since the epoch. The clock time is taken as local time,
    // like `now`, so the machine's time zone does not shift one against the other.
    const core::Date taken{double(QDateTime(QDate(2023, 7, 1), QTime(18, 5)).toSecsSinceEpoch())};
    // The separating dot is not ASCII, hence the UTF-8 decoding.
    const auto text = [](const char* s) { return CameraPiece{CameraPiece::Kind::text, QString::fromUtf8(s)}; };
    const CameraPiece symbol{CameraPiece::Kind::cameraSymbol, {}};
    // The expected date comes from `shotDateText` itself, so this test checks only which pieces
    // appear and in what order. The wording is checked by the ShotDateText test.
    const QString date = editor_views::shotDateText(taken, now, english);
    const CameraPiece dateText{CameraPiece::Kind::text, date};

    struct Case {
        const char* name;
        std::optional<std::string> camera;
        std::optional<core::Date> taken;
        std::vector<CameraPiece> expected;
    };
    // The four combinations of known and unknown. The symbol goes with the camera, so a lone date
    // has neither symbol nor dot.
    const Case cases[] = {
        {"camera and date", "NIKON D850", taken, {symbol, text("Nikon D850"), text("·"), dateText}},
        {"camera without a date", "Canon EOS R6", {}, {symbol, text("Canon EOS R6")}},
        {"date without a camera", {}, taken, {dateText}},
        {"neither", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoMeta meta;
        meta.camera = c.camera;
        meta.taken = c.taken;
        EXPECT_EQ(editor_views::cameraLine(meta, now, english), c.expected);
    }
    // No record at all must end like the "neither" case, a record whose two fields are empty.
    EXPECT_TRUE(editor_views::cameraLine(std::nullopt, now, english).empty());

    PhotoMeta broken;
    broken.camera = "FUJIFILM X-T5";
    // The optional has a value here, so testing for its presence is not enough: the NaN inside
    // must be noticed before the dot is added.
    broken.taken = core::Date{std::numeric_limits<double>::quiet_NaN()};
    EXPECT_EQ(editor_views::cameraLine(broken, now, english), (std::vector<CameraPiece>{symbol, text("Fujifilm X-T5")}))
        << "a date that is no date is left out with its dot";
}

TEST(PrettyCameraName, RecasesAMakerWrittenInCapitalsAndNothingElse)
{
    // Only the first word may change: "HERO11" and "CAMERA AG" keep their capitals. Capitals alone
    // do not decide it, since "DJI" stays as it is, and "GoPro" needs more than one leading
    // capital. Spaces come through unchanged, whether leading, doubled or the entire name.
    const std::pair<const char*, const char*> cases[] = {
        {"NIKON D850", "Nikon D850"},
        {"FUJIFILM X-T5", "Fujifilm X-T5"},
        {"GOPRO HERO11 Black", "GoPro HERO11 Black"},
        {"HASSELBLAD X2D 100C", "Hasselblad X2D 100C"},
        {"SONY ILCE-7M4", "Sony ILCE-7M4"},
        {"LEICA CAMERA AG M11", "Leica CAMERA AG M11"},
        {"PENTAX", "Pentax"},
        {"Canon EOS R6", "Canon EOS R6"},
        {"DJI FC3582", "DJI FC3582"},
        {"1234 CAM", "1234 CAM"},
        {"NIKON  D850", "Nikon  D850"},
        {"  NIKON D850", "  Nikon D850"},
        {"", ""},
        {"   ", "   "},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(editor_views::prettyCameraName(QString::fromUtf8(name)), QString::fromUtf8(expected)) << name;
}

TEST(ShotDateText, TodayAndYesterdayByNameOlderDatesInTheMediumStyle)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime now(QDate(2024, 3, 9), QTime(15, 0));
    const auto at = [](QDate day, QTime time) { return core::Date{double(QDateTime(day, time).toSecsSinceEpoch())}; };
    struct Case {
        const char* name;
        core::Date taken;
        const char* expected;
    };
    // The name depends on the calendar day, not on hours passed. 23:59 on 8 March is only 15 hours
    // and 1 minute before `now` and still counts as yesterday, while 0:05 on 9 March is almost as
    // far back and counts as today.
    const Case cases[] = {
        {"earlier today", at(QDate(2024, 3, 9), QTime(9, 41)), "Today at 9:41 AM"},
        {"just after midnight", at(QDate(2024, 3, 9), QTime(0, 5)), "Today at 12:05 AM"},
        {"yesterday", at(QDate(2024, 3, 8), QTime(23, 59)), "Yesterday at 11:59 PM"},
        {"the day before", at(QDate(2024, 3, 7), QTime(18, 5)), "Mar 7, 2024 at 6:05 PM"},
        {"another year", at(QDate(2019, 12, 24), QTime(8, 0)), "Dec 24, 2019 at 8:00 AM"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plainSpaces(editor_views::shotDateText(c.taken, now, english)), QString::fromUtf8(c.expected))
            << c.name;

    // The capture falls on the same day as `now`, so English would say "Today". That day is also a
    // Saturday, so a long date format would show up as "Samstag" below.
    const QString german = editor_views::shotDateText(at(QDate(2024, 3, 9), QTime(18, 5)), now, QLocale(QLocale::German));
    EXPECT_FALSE(german.contains(QStringLiteral("Today"))) << "no English names in another language: " << german.toStdString();
    EXPECT_TRUE(german.contains(QStringLiteral("2024")) && german.contains(QStringLiteral("18:05"))) << german.toStdString();
    EXPECT_FALSE(german.contains(QStringLiteral("Samstag"))) << "no weekday: " << german.toStdString();
    // The 30 seconds are there to be dropped. With a time at a full minute, a format that writes
    // seconds could only be told by its ":00".
    EXPECT_EQ(editor_views::shotDateText(at(QDate(2019, 12, 24), QTime(8, 0, 30)), now, QLocale::c()),
              QStringLiteral("24 Dec 2019 at 08:00"))
        << "to the minute, also where the locale's short time has seconds";
}

} // namespace

/*
 * Turns a photo's metadata into short display pieces: the exposure values as runs marked value or
 * unit, and a line of camera name and capture date. The caller receives plain data and does the
 * drawing, so no fonts or colours are chosen here. The current time and the locale come in as
 * arguments, and the date wording depends on both. Missing fields add no piece, so an empty record
 * gives empty lists.
 */
#include "editor_views/ShotInfoText.h"

#include "library/grid/DateText.h"
#include "library/grid/NumberText.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace editor_views {

namespace {

StyledText valueThenUnit(QString value, QString unit) { return {{std::move(value), false}, {std::move(unit), true}}; }

/// The shutter piece: the time, then its " s" in unit style; a text without the unit stays whole.
StyledText shutterItem(double seconds)
{
    const QString text = library::shutterText(seconds);
    const QString unit = QStringLiteral(" s");
    // "1/250 s" is split into "1/250" and " s"; a text with any other ending becomes a single
    // value run.
    if (!text.endsWith(unit))
        return {{text, false}};
    return valueThenUnit(text.chopped(unit.size()), unit);
}

/// English, or the C locale, whose texts are the application's own English ones.
bool speaksEnglish(const QLocale& locale)
{
    return locale.language() == QLocale::English || locale.language() == QLocale::C;
}

/// The locale's long date without the weekday and with abbreviated month names: Qt offers no
/// medium date style, and this is what the platform's medium style reads like in most locales.
QString mediumDateFormat(const QLocale& locale)
{
    // Removes the weekday with the commas and blanks on one side of it, wherever the locale puts
    // it: "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy", and then "MMM d, yyyy" by the month
    // replacement below.
    static const QRegularExpression weekday(QStringLiteral(R"(dddd[,\s]*|[,\s]*dddd)"));
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

} // namespace

std::vector<StyledText> shotItems(const core::PhotoMeta& meta, const QLocale& locale)
{
    std::vector<StyledText> items;
    if (meta.aperture)
        items.push_back({{QStringLiteral("ƒ/"), true}, {library::formatDecimal(*meta.aperture, 1, locale), false}});
    if (meta.shutter)
        items.push_back(shutterItem(*meta.shutter));
    if (meta.iso)
        items.push_back({{QStringLiteral("ISO "), true}, {QString::asprintf("%lld", static_cast<long long>(*meta.iso)), false}});
    if (meta.focalLength)
        items.push_back(valueThenUnit(library::formatDecimal(*meta.focalLength, 1, locale), QStringLiteral(" mm")));
    return items;
}

std::vector<CameraPiece> cameraLine(const std::optional<core::PhotoMeta>& meta, const QDateTime& now,
                                    const QLocale& locale)
{
    std::vector<CameraPiece> pieces;
    if (!meta)
        return pieces;
    if (meta->camera) {
        pieces.push_back({CameraPiece::Kind::cameraSymbol, {}});
        pieces.push_back({CameraPiece::Kind::text, prettyCameraName(QString::fromStdString(*meta->camera))});
    }
    // Empty for a missing date and for one that is not finite, so the separating dot is not left
    // dangling after the camera.
    const QString date = meta->taken ? shotDateText(*meta->taken, now, locale) : QString();
    if (meta->camera && !date.isEmpty())
        pieces.push_back({CameraPiece::Kind::text, QStringLiteral("·")});
    if (!date.isEmpty())
        pieces.push_back({CameraPiece::Kind::text, date});
    return pieces;
}

QString prettyCameraName(const QString& name)
{
    static const std::array<std::pair<QStringView, QStringView>, 3> kMakers{{
        {u"FUJIFILM", u"Fujifilm"},
        {u"GOPRO", u"GoPro"},
        {u"HASSELBLAD", u"Hasselblad"},
    }};
    const QStringList parts = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return name;
    const QString& first = parts.front();
    const bool hasLetter = std::any_of(first.begin(), first.end(), [](QChar c) { return c.isLetter(); });
    // The letter test is needed because a word of digits such as "1234" equals its own upper case.
    if (first.size() < 4 || first != first.toUpper() || !hasLetter)
        return name;
    // The general rule makes "NIKON" into "Nikon". The table then overrides it where that is not
    // enough: "GOPRO" would become "Gopro" and is set to "GoPro".
    QString replacement = first.front() + first.mid(1).toLower();
    for (const auto& [maker, cased] : kMakers)
        if (first == maker)
            replacement = cased.toString();
    // The first word is replaced where it stands, so leading spaces cannot shift the cut.
    const qsizetype at = name.indexOf(first);
    return name.left(at) + replacement + name.mid(at + first.size());
}

QString shotDateText(core::Date taken, const QDateTime& now, const QLocale& locale)
{
    // Has to come before the conversion to whole milliseconds below, which is undefined for NaN
    // and infinity.
    if (!std::isfinite(taken.secondsSince1970))
        return {};
    // Uses the time zone of now, so that the two calendar days compared below are counted in the
    // same zone.
    const QDateTime local =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(taken.secondsSince1970 * 1000.0), now.timeZone());
    const bool english = speaksEnglish(locale);
    QString day = locale.toString(local.date(), mediumDateFormat(locale));
    // Compares calendar days, not elapsed hours: a photo taken at 23:50 reads "Yesterday" ten
    // minutes later.
    if (english && local.date() == now.date())
        day = QStringLiteral("Today");
    else if (english && local.date() == now.date().addDays(-1))
        day = QStringLiteral("Yesterday");
    const QString time = locale.toString(local.time(), library::shortTimeFormat(locale));
    return day + (english ? QStringLiteral(" at ") : QStringLiteral(", ")) + time;
}

} // namespace editor_views

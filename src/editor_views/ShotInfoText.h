#pragma once

#include "core/Date.h"
#include "core/PhotoMeta.h"

#include "platform/Clock.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>
#include <vector>

namespace editor_views {

/// One run of a styled text: a value part (the line's own weight and primary colour) or a unit
/// part (regular weight, secondary colour).
struct TextRun {
    QString text;
    bool unit = false;

    friend bool operator==(const TextRun&, const TextRun&) = default;
};

/// A text made of runs, drawn one after the other.
using StyledText = std::vector<TextRun>;

/// The pieces of the shot line, each only when its field is set, in this order: aperture
/// ("ƒ/" unit, then the f-number with at most one fraction digit), shutter time ("1/250" then
/// " s" unit; a time `shutterText` cannot express stays whole), ISO ("ISO " unit, then the
/// number) and focal length (millimetres with at most one fraction digit, then " mm" unit).
/// Numbers follow `locale`, the shutter time the process's locale (as `shutterText` writes it).
/// The 35 mm equivalent is not shown here.
std::vector<StyledText> shotItems(const core::PhotoMeta& meta, const QLocale& locale = QLocale());

/// One piece of the camera line: the camera symbol, or a text.
struct CameraPiece {
    enum class Kind { cameraSymbol, text };
    Kind kind = Kind::text;
    QString text; ///< empty for the symbol

    friend bool operator==(const CameraPiece&, const CameraPiece&) = default;
};

/// The camera line: with a camera, the camera symbol and `prettyCameraName` of it; with both a
/// camera and a date, "·"; with a date, `shotDateText` of it. Nothing without a record.
/// `now` and `locale` decide the date's wording.
std::vector<CameraPiece> cameraLine(const std::optional<core::PhotoMeta>& meta,
                                    const QDateTime& now = platform::wallDateTime(),
                                    const QLocale& locale = QLocale());

/// `name` with a maker written in capitals re-cased: "NIKON D850" → "Nikon D850", "FUJIFILM
/// X-T5" → "Fujifilm X-T5", "GOPRO HERO11 Black" → "GoPro HERO11 Black". Only a first word of at
/// least four characters, all capitals and with a letter in it, is touched; "Canon EOS R6" and
/// "DJI FC3582" stay as they are, and so does everything after the first word.
QString prettyCameraName(const QString& name);

/// A capture date in local time: the medium date (the locale's long date without the weekday,
/// month names abbreviated: "Mar 9, 2024") and the short time, joined by " at " in English and
/// ", " elsewhere. In English, dates on the day of `now` and the day before read "Today" and
/// "Yesterday" (Qt has no relative names in other languages, so they keep the date). Empty for
/// a date that is not finite.
QString shotDateText(core::Date taken, const QDateTime& now = platform::wallDateTime(),
                     const QLocale& locale = QLocale());

} // namespace editor_views

/*
 * Builds the single folded string a photo is searched by. Parts taken from the photo itself come
 * first, then those its metadata holds; they are joined with spaces and folded once at the end.
 * Focal length and aperture go through a shared helper, so that each is spelled in both number
 * forms and in several typed styles.
 */
#include "library/SearchText.h"

#include "library/grid/NumberText.h"
#include "library/grid/SearchQuery.h"

#include <QLocale>
#include <QString>
#include <QStringList>

namespace library {

namespace {

/// The distinct forms of `value`: POSIX first, then the user's locale when it writes it otherwise.
QStringList numberForms(double value)
{
    QStringList forms{formatDecimal(value, 1, QLocale::c())};
    const QString local = formatDecimal(value, 1, QLocale());
    if (local != forms.front())
        forms.append(local);
    return forms;
}

// In a German locale 23.5 gives "23.5mm 23.5 mm 23,5mm 23,5 mm".
QString focalPart(double millimetres)
{
    QStringList words;
    for (const QString& form : numberForms(millimetres))
        words << form + QStringLiteral("mm ") + form + QStringLiteral(" mm");
    return words.join(u' ');
}

QString aperturePart(double fNumber)
{
    QStringList words;
    for (const QString& form : numberForms(fNumber))
        words << QStringLiteral("f/") + form + QStringLiteral(" f") + form + QStringLiteral(" ƒ/") + form;
    return words.join(u' ');
}

void appendMetaParts(QStringList& parts, const core::PhotoMeta& meta)
{
    if (meta.camera)
        parts << QString::fromStdString(*meta.camera);
    if (meta.lens)
        parts << QString::fromStdString(*meta.lens);
    if (meta.focalLength)
        parts << focalPart(*meta.focalLength);
    // `arg` fills both places marked %1, so 400 gives "iso400 iso 400".
    if (meta.iso)
        parts << QStringLiteral("iso%1 iso %1").arg(*meta.iso);
    if (meta.aperture)
        parts << aperturePart(*meta.aperture);
    // The space before the unit is closed up, so a shutter shown as "1/250 s" is found as
    // "1/250s".
    if (meta.shutter)
        parts << shutterText(*meta.shutter).replace(QStringLiteral(" s"), QStringLiteral("s"));
    if (meta.taken)
        parts << core::searchDateText(*meta.taken);
    // Unlike the fields above, the pixel size is not optional and is added without a check.
    parts << QStringLiteral("%1x%2").arg(meta.width).arg(meta.height);
}

} // namespace

std::string photoSearchText(const core::Photo& photo, const core::PhotoMeta* meta)
{
    QStringList parts;
    // A part that does not apply is an empty string, which adds nothing but a space to the joined
    // text.
    parts << QString::fromStdString(photo.url.filename().string())
          << QString::fromStdString(photo.url.parent_path().filename().string())
          << (photo.isRaw ? QStringLiteral("raw") : QStringLiteral("bitmap image"))
          << (photo.url.extension() == ".jpg" ? QStringLiteral("jpeg") : QString());
    if (meta != nullptr)
        appendMetaParts(parts, *meta);
    return foldedForSearch(parts.join(u' '));
}

} // namespace library

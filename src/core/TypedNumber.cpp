#include "core/TypedNumber.h"

#include <QByteArray>
#include <QString>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace core {
namespace {

/// The POSIX locale as a handle of its own: strtod alone follows the process locale, which Qt
/// sets from the desktop's language (a German desktop reads "6.5" as 6).
locale_t posixLocale()
{
    static const locale_t posix = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return posix;
}

} // namespace

std::optional<double> readTypedNumber(QStringView text)
{
    QString cleaned = text.toString();
    cleaned.remove(u' ');
    cleaned.replace(u',', u'.');
    // Anything outside ASCII is no part of a number; `toLatin1` would keep some of it as bytes
    // strtod stops at, and turn the rest into '?', which it stops at too.
    const QByteArray bytes = cleaned.toLatin1();
    // strtod skips white space in front of the number: here it counts as something before it.
    if (bytes.isEmpty() || std::isspace(static_cast<unsigned char>(bytes.front())))
        return std::nullopt;
    char* end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, posixLocale());
    if (end != bytes.constData() + bytes.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace core

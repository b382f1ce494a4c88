#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

namespace core {

// Every text that puts a noun after a count is built here, so that none can forget the
// singular: "1 photo", "0 photos", "2 photos". The texts are English whatever the user's
// language, as all of the program's texts are.

/// How a count's digits are written.
enum class Digits {
    plain,   ///< "1234", as `QString::number` writes it
    grouped, ///< "1,234": thousands grouped the en_US way, whatever the user's locale
};

/// `count` written the `digits` way, without a noun: "1234" or "1,234"; "-1,500".
QString countDigits(std::int64_t count, Digits digits = Digits::plain);

/// The form of a noun that follows `count`: `one` at exactly 1, `many` at any other count
/// (0 included: "0 photos").
QStringView nounForCount(std::int64_t count, QStringView one, QStringView many);

/// `count`, a space and the noun that fits it: `countPhrase(1, u"photo", u"photos")` is
/// "1 photo", `countPhrase(1234, u"photo", u"photos", Digits::grouped)` "1,234 photos". The noun
/// may be a phrase ("matching photo") and keeps its capitals ("2 Photos").
QString countPhrase(std::int64_t count, QStringView one, QStringView many, Digits digits = Digits::plain);

} // namespace core

#pragma once

#include "core/Date.h"

#include <QString>
#include <QTimeZone>

#include <cstdint>

namespace profile {

// The profile's texts are fixed English, whatever the user's language: counts are grouped the
// en_US way and dates spelt the en_GB way. Every rounding is half away from zero (std::round).

/// "1,234,567"; "-1,500"; "999". A count with its noun is `core::countPhrase` with `Digits::grouped`.
QString formatCount(std::int64_t count);
/// `date` in `zone` with a Unicode date pattern and British English names ("d MMMM y" → "5 March
/// 2024", "EEEE d MMMM" → "Sunday 13 December").
QString formatProfileDate(core::Date date, const QString& pattern, const QTimeZone& zone = QTimeZone::systemTimeZone());
/// A share as whole percent: 0.456 → "46%", 0.005 → "1%".
QString percentText(double share);
/// A whole value without decimals ("2", "11"), anything else with one ("1.8", "5.6").
QString compactNumber(double value);

} // namespace profile

/*
 * Turns EXIF date and offset texts into a moment in time. The date text is broken into numbers,
 * each is checked against its range, and the calendar day, time and zone are then combined into
 * seconds since 1970. Both the date and the offset go through the same strict number parser, and
 * each stage reports bad input as an empty optional.
 */
#include "library/metadata/ExifDate.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <charconv>
#include <vector>

namespace library {

namespace {

// Local time differs from UTC by at most 14 hours today; 18 hours is the widest offset any date
// library accepts, and anything beyond is damage.
constexpr int kMaxOffsetSeconds = 18 * 3600;

// Pieces are dropped, not marked, so later numbers move up: "2023:xx:05" gives 2023 and 5.
// Neighbouring separators leave an empty piece, which is skipped.
std::vector<long long> numbersOf(std::string_view text)
{
    std::vector<long long> numbers;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find_first_of(": ", start);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        if (stop > start) {
            if (const auto number = parseWholeNumber(text.substr(start, stop - start)))
                numbers.push_back(*number);
        }
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return numbers;
}

bool fitsInt(long long value, long long low, long long high) { return value >= low && value <= high; }

} // namespace

std::optional<long long> parseWholeNumber(std::string_view text)
{
    // from_chars takes a minus sign but no plus, so a leading plus is removed first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing must reach the end of the text: "12a" stops after 12 and is refused, as is a number
    // too large for the type.
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<int> exifOffsetSeconds(std::string_view offset)
{
    // Six characters are the length of "+02:00"; the check also keeps both substr calls within the
    // text.
    if (offset.size() < 6)
        return std::nullopt;
    const auto hours = parseWholeNumber(offset.substr(1, 2));
    const auto minutes = parseWholeNumber(offset.substr(offset.size() - 2));
    if (!hours || !minutes || *hours < 0 || *minutes < 0 || *minutes > 59)
        return std::nullopt;
    // The sign covers hours and minutes together: "-03:30" gives -(10800 + 1800) = -12600.
    const long long seconds = (offset.front() == '-' ? -1 : 1) * (*hours * 3600 + *minutes * 60);
    if (seconds < -kMaxOffsetSeconds || seconds > kMaxOffsetSeconds)
        return std::nullopt;
    return static_cast<int>(seconds);
}

std::optional<core::Date> parseExifDate(std::string_view text, std::optional<std::string_view> offset,
                                        const QTimeZone& localZone)
{
    const std::vector<long long> n = numbersOf(text);
    if (n.size() < 6 || n[0] < 1901 || !fitsInt(n[0], 1901, 9999))
        return std::nullopt;
    // These checks also make the narrowing casts to int below lossless.
    if (!fitsInt(n[1], 1, 12) || !fitsInt(n[2], 1, 31) || !fitsInt(n[3], 0, 23) || !fitsInt(n[4], 0, 59)
        || !fitsInt(n[5], 0, 59))
        return std::nullopt;
    const QDate day(static_cast<int>(n[0]), static_cast<int>(n[1]), static_cast<int>(n[2]));
    if (!day.isValid()) // the 31st of a 30-day month, the 29th of February in a common year
        return std::nullopt;
    const QTime time(static_cast<int>(n[3]), static_cast<int>(n[4]), static_cast<int>(n[5]));

    // An unusable offset doesn't spoil the date; it only falls back to the local zone.
    const std::optional<int> offsetSeconds = offset ? exifOffsetSeconds(*offset) : std::nullopt;
    const QTimeZone zone = offsetSeconds ? QTimeZone(*offsetSeconds) : localZone;
    const QDateTime moment(day, time, zone.isValid() ? zone : QTimeZone::systemTimeZone());
    if (!moment.isValid())
        return std::nullopt;
    // For example, 2023:05:01 14:30:05 at +02:00 is 12:30:05 UTC, stored as 1682944205.
    return core::Date{static_cast<double>(moment.toSecsSinceEpoch())};
}

} // namespace library

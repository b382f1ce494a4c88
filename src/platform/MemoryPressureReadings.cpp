/*
 * Turns the text of the kernel's two memory files into numbers, and the numbers into a pressure
 * level. The parsers cut views off the front of the caller's text without copying it, and give
 * nothing if a figure they need is missing or malformed. The two grading functions keep no state:
 * the caller passes in the current level and stores the result, and that level decides whether the
 * stricter calm thresholds apply.
 */
#include "platform/MemoryPressureReadings.h"

#include <algorithm>
#include <charconv>

namespace platform {
namespace {

// Our thresholds. Stall shares are percent of wall time over the last 10 s: a tenth of the time
// spent waiting for memory is already felt as stutter, and at a tenth with every task stalled
// ("full") the machine is thrashing. Pressure ends once stalls have nearly stopped.
constexpr double kPsiWarningSomePercent = 10.0;
constexpr double kPsiCriticalFullPercent = 10.0;
constexpr double kPsiCalmSomePercent = 2.0;
constexpr double kPsiCalmFullPercent = 5.0;

// Our thresholds for the fallback, as the available share of physical memory. The kernel starts
// reclaiming hard below a few percent; we want caches gone before that.
constexpr double kMemWarningShare = 0.10;
constexpr double kMemCriticalShare = 0.05;
constexpr double kMemCalmShare = 0.15;
constexpr double kMemCalmCriticalShare = 0.075;

std::string_view nextLine(std::string_view& text)
{
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline takes the rest of the text, so the callers' loops always reach
    // empty.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

std::string_view nextWord(std::string_view& text)
{
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        text = {};
        return {};
    }
    text.remove_prefix(start);
    // Without the clamp, a word that ends the text would pass npos to remove_prefix, which must
    // not exceed the size.
    const std::size_t end = std::min(text.find_first_of(" \t"), text.size());
    std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

template <typename Number>
std::optional<Number> parseNumber(std::string_view text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole word must be a number: "12x" stops early and is refused, as is an empty word.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

/// "avg10=0.00 avg60=0.00 avg300=0.00 total=0" after the line's first word.
std::optional<PsiShares> parsePsiShares(std::string_view rest)
{
    PsiShares shares;
    bool sawAvg10 = false;
    for (std::string_view word = nextWord(rest); !word.empty(); word = nextWord(rest)) {
        const std::size_t equals = word.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        const std::string_view key = word.substr(0, equals);
        // Parsed before the key is looked at, so a malformed value under an ignored key such as
        // total also rejects the line.
        const auto value = parseNumber<double>(word.substr(equals + 1));
        if (!value)
            return std::nullopt;
        if (key == "avg10") {
            shares.avg10 = *value;
            sawAvg10 = true;
        } else if (key == "avg60") {
            shares.avg60 = *value;
        } else if (key == "avg300") {
            shares.avg300 = *value;
        }
    }
    // avg10 is required because it is the only share nextPsiLevel grades by.
    if (!sawAvg10)
        return std::nullopt;
    return shares;
}

} // namespace

std::optional<PsiSample> parsePsi(std::string_view text)
{
    PsiSample sample;
    bool sawSome = false;
    while (!text.empty()) {
        std::string_view line = nextLine(text);
        const std::string_view kind = nextWord(line);
        if (kind != "some" && kind != "full")
            continue;
        const auto shares = parsePsiShares(line);
        if (!shares)
            return std::nullopt;
        if (kind == "some") {
            sample.some = *shares;
            sawSome = true;
        } else {
            sample.full = *shares;
        }
    }
    // Without a "full" line its shares stay zero, so such a sample can raise a warning but never
    // critical.
    if (!sawSome)
        return std::nullopt;
    return sample;
}

std::optional<MemInfo> parseMemInfo(std::string_view text)
{
    std::optional<std::uint64_t> total;
    std::optional<std::uint64_t> available;
    while (!text.empty()) {
        std::string_view line = nextLine(text);
        const std::string_view key = nextWord(line);
        if (key != "MemTotal:" && key != "MemAvailable:")
            continue;
        const auto kibibytes = parseNumber<std::uint64_t>(nextWord(line));
        // The second nextWord reads the unit after the number; any unit but kB would make the
        // scaling by 1024 wrong.
        if (!kibibytes || nextWord(line) != "kB")
            return std::nullopt;
        (key == "MemTotal:" ? total : available) = *kibibytes * 1024;
    }
    if (!total || !available)
        return std::nullopt;
    return MemInfo{*total, *available};
}

MemoryPressureLevel nextPsiLevel(const PsiSample& sample, MemoryPressureLevel current, bool triggered)
{
    MemoryPressureLevel graded = MemoryPressureLevel::normal;
    if (sample.full.avg10 >= kPsiCriticalFullPercent)
        graded = MemoryPressureLevel::critical;
    else if (sample.some.avg10 >= kPsiWarningSomePercent || triggered)
        graded = MemoryPressureLevel::warning;

    // Relies on the enum running from mildest to worst. Past this point the reading is milder than
    // the current level.
    if (graded >= current)
        return graded;
    // At critical, full 7 grades below critical but is not under 5, so critical holds; at full 4
    // it may fall.
    if (current == MemoryPressureLevel::critical && sample.full.avg10 >= kPsiCalmFullPercent)
        return current;
    // With some at 6, a warning stays and a critical level that passed the check above falls only
    // to warning. With some at 1, either drops straight to normal.
    if (graded == MemoryPressureLevel::normal && sample.some.avg10 >= kPsiCalmSomePercent)
        return MemoryPressureLevel::warning;
    return graded;
}

MemoryPressureLevel nextMemInfoLevel(const MemInfo& info, MemoryPressureLevel current)
{
    // Guards the division below.
    if (info.totalBytes == 0)
        return current;
    const double share = static_cast<double>(info.availableBytes) / static_cast<double>(info.totalBytes);
    MemoryPressureLevel graded = MemoryPressureLevel::normal;
    if (share < kMemCriticalShare)
        graded = MemoryPressureLevel::critical;
    else if (share < kMemWarningShare)
        graded = MemoryPressureLevel::warning;

    if (graded >= current)
        return graded;
    // With 1 of 16 GiB available the share is 0.0625: a warning when coming from normal, but
    // critical stays critical until the share reaches 0.075.
    if (current == MemoryPressureLevel::critical && share < kMemCalmCriticalShare)
        return current;
    // A share of 0.12 raises nothing from normal, yet keeps an existing warning until 0.15 is
    // reached.
    if (graded == MemoryPressureLevel::normal && share < kMemCalmShare)
        return MemoryPressureLevel::warning;
    return graded;
}

} // namespace platform

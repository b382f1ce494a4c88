/*
 * Builds the text keys under which photo analyses are cached. A key joins a file's path, size and
 * modification time with a raw flag and ten adjustment values. Its numbers go through doubleText,
 * so a change to that spelling, or to the field names or their order, makes keys stored earlier
 * stop matching.
 */
#include "pipeline/analysis/AnalysisKeys.h"

#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <string_view>

namespace pipeline {
namespace {

constexpr double kSmallestPlainMagnitude = 0.0001;
constexpr double kLargestPlainMagnitude = 18014398509481984.0; // 2^54

std::string toChars(double value, std::chars_format format)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    return std::string(buffer, result.ptr);
}

} // namespace

std::string doubleText(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
    const double magnitude = std::fabs(value);
    // Both limits are themselves written plainly: 0.0001 gives "0.0001", while 0.00001 gives
    // "1e-05". Zero is exempt from the lower limit and keeps its sign, so -0.0 becomes "-0.0" and
    // keys differently from 0.0.
    if (magnitude != 0 && (magnitude < kSmallestPlainMagnitude || magnitude > kLargestPlainMagnitude))
        return toChars(value, std::chars_format::scientific);
    std::string text = toChars(value, std::chars_format::fixed);
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

std::string fileIdentity(const std::filesystem::path& file)
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(file, error).lexically_normal();
    if (error)
        path = file.lexically_normal();
    std::string text = path.string();
    // Normalising keeps a trailing slash, so "/a/b/" would otherwise key differently from "/a/b";
    // the length test preserves the root "/".
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();

    struct stat status {};
    const bool known = stat(file.c_str(), &status) == 0;
    const long long size = known ? static_cast<long long>(status.st_size) : -1;
    // Seconds and nanoseconds merge into one number: 1700000000 s and 500000000 ns give
    // "1700000000.5".
    const double modified = known
        ? static_cast<double>(status.st_mtim.tv_sec) + static_cast<double>(status.st_mtim.tv_nsec) / 1e9
        : 0.0;
    return text + "|" + std::to_string(size) + "|" + doubleText(modified);
}

std::string rawParamsText(const core::RawParams& p)
{
    const std::pair<std::string_view, double> fields[] = {
        {"contrast", p.contrast}, {"white", p.white},       {"black", p.black},
        {"dehaze", p.dehaze},     {"shadows", p.shadows},   {"highlights", p.highlights},
        {"exposure", p.exposure}, {"temperature", p.temperature}, {"tint", p.tint},
        {"sharpness", p.sharpness},
    };
    std::string text = "RawParams(";
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        if (i > 0)
            text += ", ";
        text += fields[i].first;
        text += ": ";
        text += doubleText(fields[i].second);
    }
    return text + ")";
}

std::string canonicalAnalysisKey(const std::string& identity, bool isRaw, const core::RawParams& params)
{
    return identity + "|post|" + (isRaw ? "true" : "false") + "|" + rawParamsText(params);
}

} // namespace pipeline

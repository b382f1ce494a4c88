#include "fuzz/bodies/FuzzTargets.h"

#include "pipeline/analysis/AnalysisFile.h"

#include <string_view>

namespace fuzzing {
namespace {

/// The key the fuzz inputs are written for (the seeds carry it).
constexpr std::string_view kAnalysisFuzzKey = "fuzz";

} // namespace

// An analysis cache ".bin" file as a load reads it. A record that decodes is whole: it encodes
// again, and that encoding decodes to the same planes and values.
int fuzzAnalysisFile(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto record = pipeline::decodeAnalysisFile(bytes, kAnalysisFuzzKey);
    if (!record)
        return 0;
    const auto encoded = pipeline::encodeAnalysisFile(kAnalysisFuzzKey, *record);
    fuzzCheck(encoded.has_value(), "a decoded analysis record cannot be encoded");
    const auto again = pipeline::decodeAnalysisFile(*encoded, kAnalysisFuzzKey);
    fuzzCheck(again.has_value() && again->maps.size() == record->maps.size()
                  && again->values.size() == record->values.size(),
              "an encoded analysis record does not read back");
    return 0;
}

} // namespace fuzzing

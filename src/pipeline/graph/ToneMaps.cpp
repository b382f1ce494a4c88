/*
 * Converts an output colour space to its stored text and back by exact, case-sensitive match, so
 * "srgb" yields nothing.
 */
#include "pipeline/graph/ToneMaps.h"

namespace pipeline {

std::string_view rawValue(OutputSpace space)
{
    return space == OutputSpace::displayP3 ? "displayP3" : "sRGB";
}

std::optional<OutputSpace> outputSpaceFromRawValue(std::string_view text)
{
    if (text == "sRGB")
        return OutputSpace::sRGB;
    if (text == "displayP3")
        return OutputSpace::displayP3;
    return std::nullopt;
}

} // namespace pipeline

#pragma once

#include <optional>
#include <string>

namespace library {

/// The camera's name as the library shows and filters it, from the EXIF Make and Model texts
/// (each already trimmed, absent when missing). With one of the two, that one. With both, the
/// Make's first word (split at spaces and commas) is the brand: the Model alone when it already
/// starts with the brand, case aside ("NIKON CORPORATION" + "NIKON Z 6" → "NIKON Z 6"), else the
/// brand, a space and the Model ("FUJIFILM" + "X-T4" → "FUJIFILM X-T4").
std::optional<std::string> cameraName(const std::optional<std::string>& make,
                                      const std::optional<std::string>& model);

} // namespace library

#pragma once

#include "core/Photo.h"
#include "core/PhotoMeta.h"

#include <string>

namespace library {

/// The lower-cased text a search matches against for one photo: its file name, camera, lens and
/// capture date words. `meta` may be null (not read yet, or unreadable).
std::string photoSearchText(const core::Photo& photo, const core::PhotoMeta* meta);

} // namespace library

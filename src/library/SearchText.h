#pragma once

#include "core/Photo.h"
#include "core/PhotoMeta.h"

#include <string>

namespace library {

/// The folded text a search matches against for one photo: file and folder name, kind, then,
/// when `meta` is known (it may be null: not read yet, or unreadable), camera, lens, focal length,
/// ISO, aperture and shutter in the forms people type ("35mm", "iso 400", "f/1.8", "1/250s"),
/// the capture date's words in the user's locale and the pixel size ("6000x4000"). Numbers
/// appear both in plain POSIX form and in the user's locale ("23,5mm" in German). Any thread.
std::string photoSearchText(const core::Photo& photo, const core::PhotoMeta* meta);

} // namespace library

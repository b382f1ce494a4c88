#pragma once

#include "core/Adjustments.h"
#include "core/Date.h"
#include "core/PhotoMeta.h"

#include <QString>

#include <optional>

namespace library {

/// The grid caption's size of a photo after its crop and straighten: "6000 × 4000". `edit` may
/// be null (unedited); an edit whose crop rows are all 0 shows the full size.
QString photoDimensionsText(const core::PhotoMeta& meta, const core::Adjustments* edit);

/// A date as grid captions show it: medium date and short time in the user's locale.
QString captionDateText(core::Date date);

/// "Edited " and the date in the caption's format (medium date, short time, user's locale);
/// nothing without a date.
std::optional<QString> editedCaptionText(std::optional<core::Date> editedAt);

} // namespace library

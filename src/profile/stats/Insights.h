#pragma once

#include "profile/stats/PeriodStats.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace profile {

// The sentences that read a period's figures as plain language under the titles of the profile
// page's sections. Fixed English; every rounding is half away from zero. Pure; any thread.
// Nothing means the section shows no sentence.

/// Who took the period's photos: one camera ("Every photo from your X. Loyal."), two sharing the
/// work (a gap of at most a tenth of the shots), a narrow lead or "N of every 10 photos".
/// Nothing without cameras, without shots, or when the ranking counts no photos at all.
std::optional<QString> cameraInsight(const PeriodStats& stats);

/// The lens that stays on the camera most, as "N of every 10 photos", or "1 of every N photos"
/// when its share is under 15 % (under two in ten), so that the sentence agrees with the share
/// its bar shows. Reads only the lens ranking; nothing when it is empty or counts no photos.
std::optional<QString> lensInsight(const PeriodStats& stats);

/// What the favourite focal length (whole millimetres) says about the photographer.
std::optional<QString> focalInsight(std::optional<std::int64_t> favoriteFocal);

/// Up to three phrases about the typical aperture, shutter time and ISO, joined as one sentence
/// ("Shallow focus, everyday shutter speeds and low ISO in good light."). Nothing without any of them.
std::optional<QString> habitsInsight(const PeriodStats& stats);

} // namespace profile

/*
 * Holds the choices made in crop mode and the table behind the aspect menu. The static lookups
 * read kRows, while each signalling setter stores its value before emitting, so a handler already
 * reads the new one, and setting an equal value emits nothing. The ratio to enforce takes two
 * steps: the static overload gives long side over short side, and the member overload inverts it
 * for portrait.
 */
#include "editor/CropState.h"

#include <algorithm>
#include <array>

namespace editor {

namespace {

struct AspectRow {
    CropState::Aspect aspect;
    std::string_view label;
    double ratio; ///< 0: none (free) or the photo's own (original)
};

// Each Aspect value needs a row, because row() dereferences its search result directly. Labels
// must be unique, since aspectFromRawValue takes the first match.
constexpr std::array kRows{
    AspectRow{CropState::Aspect::free, "Free", 0},
    AspectRow{CropState::Aspect::original, "Original", 0},
    AspectRow{CropState::Aspect::square, "Square", 1},
    AspectRow{CropState::Aspect::r4x5, "4 : 5", 1.25},
    AspectRow{CropState::Aspect::r5x7, "5 : 7", 1.4},
    AspectRow{CropState::Aspect::r3x2, "3 : 2", 1.5},
    AspectRow{CropState::Aspect::r16x9, "16 : 9", 16.0 / 9.0},
};

// A new aspect belongs here as well as in kRows. This order is also the one in which
// detectedAspect tries the aspects.
constexpr std::array kAspects{CropState::Aspect::free,  CropState::Aspect::original, CropState::Aspect::square,
                              CropState::Aspect::r4x5,  CropState::Aspect::r5x7,     CropState::Aspect::r3x2,
                              CropState::Aspect::r16x9};

const AspectRow& row(CropState::Aspect aspect)
{
    return *std::ranges::find(kRows, aspect, &AspectRow::aspect);
}

} // namespace

std::span<const CropState::Aspect> CropState::allAspects()
{
    return kAspects;
}

std::string_view CropState::rawValue(Aspect aspect)
{
    return row(aspect).label;
}

std::optional<CropState::Aspect> CropState::aspectFromRawValue(std::string_view text)
{
    // The label must match exactly, spaces and case included: "4 : 5" is found, "4:5" is not.
    const auto found = std::ranges::find(kRows, text, &AspectRow::label);
    if (found == kRows.end())
        return std::nullopt;
    return found->aspect;
}

std::optional<double> CropState::ratio(Aspect aspect, double width, double height)
{
    switch (aspect) {
    case Aspect::free:
        return std::nullopt;
    case Aspect::original:
        // A 4000 by 3000 photo and a 3000 by 4000 one both give 1.333; orientation is applied by
        // the other overload.
        return std::max(width, height) / std::max(std::min(width, height), 1.0);
    default:
        return row(aspect).ratio;
    }
}

std::optional<double> CropState::ratio(double width, double height) const
{
    const auto r = ratio(m_aspect, width, height);
    if (!r)
        return std::nullopt;
    // 3 : 2 gives 1.5 in landscape and 0.667 in portrait, while square stays 1.
    return m_portrait ? 1 / *r : *r;
}

void CropState::setAspect(Aspect aspect)
{
    if (m_aspect == aspect)
        return;
    m_aspect = aspect;
    Q_EMIT aspectChanged();
}

void CropState::setPortrait(bool portrait)
{
    if (m_portrait == portrait)
        return;
    m_portrait = portrait;
    Q_EMIT portraitChanged();
}

void CropState::setDragging(bool dragging)
{
    if (m_dragging == dragging)
        return;
    m_dragging = dragging;
    Q_EMIT draggingChanged();
}

void CropState::setRotating(bool rotating)
{
    if (m_rotating == rotating)
        return;
    m_rotating = rotating;
    Q_EMIT rotatingChanged();
}

} // namespace editor

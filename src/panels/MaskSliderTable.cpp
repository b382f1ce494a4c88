/*
 * Builds the slider specs for mask strength, radial feather and the brush, and hands each out by
 * reference. One helper fills in the fields, and each accessor keeps its result in its own
 * function-local static, so repeated calls return the same object and callers may hold on to the
 * reference.
 */
#include "panels/MaskSliderTable.h"

#include "core/Adjustments.h"

namespace panels {
namespace {

// Only the id, title and range differ between rows; a change to another field set here reaches all
// five.
core::AdjustmentSpec slider(const char* id, const char* title, double lower, double upper)
{
    core::AdjustmentSpec spec;
    spec.id = id;
    spec.title = title;
    spec.keyPath = &core::Adjustments::exposure;
    spec.range = {lower, upper};
    spec.group = core::AdjustmentSpec::Group::basic;
    spec.format = core::AdjustmentSpec::Format::signedNumber;
    spec.track = core::AdjustmentSpec::Track::plain;
    return spec;
}

} // namespace

const core::AdjustmentSpec& maskAmountSlider()
{
    static const core::AdjustmentSpec row = slider("mask.amount", "Amount", 0, 100);
    return row;
}

const core::AdjustmentSpec& radialFeatherSlider()
{
    static const core::AdjustmentSpec row = slider("radial.feather", "Feather", 0, 100);
    return row;
}

const core::AdjustmentSpec& brushSizeSlider()
{
    static const core::AdjustmentSpec row = slider("brush.size", "Size", 1, 100);
    return row;
}

const core::AdjustmentSpec& brushFeatherSlider()
{
    static const core::AdjustmentSpec row = slider("brush.feather", "Feather", 0, 100);
    return row;
}

const core::AdjustmentSpec& brushFlowSlider()
{
    static const core::AdjustmentSpec row = slider("brush.flow", "Flow", 1, 100);
    return row;
}

} // namespace panels

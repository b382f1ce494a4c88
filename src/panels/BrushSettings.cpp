/*
 * Links the brush controls and the editor's mask state in both directions. A control's change goes
 * straight into the state through a small lambda, and the state's change signals lead back to
 * refresh(), which reads every setting again and redisplays it. The widget therefore keeps no copy
 * of a setting, and a change made elsewhere shows up by the same path as one made here.
 */
#include "panels/BrushSettings.h"

#include "controls/FlatSegmented.h"
#include "controls/Points.h"
#include "editor/EditorModel.h"
#include "editor/MaskTool.h"
#include "panels/Kelvin.h"
#include "panels/MaskSliderTable.h"
#include "panels/SliderRow.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace panels {
namespace {

// Each neutral serves twice: as the row's neutral mark and as the knob's place when the stored
// value is not finite.
constexpr double kNeutralSize = 35;
constexpr double kNeutralFeather = 60;
constexpr double kNeutralFlow = 50;

/// A stored value shown as a whole number; the store is read without checks, so a value from
/// outside may not be a number at all.
QString wholeLabel(double value)
{
    return std::isfinite(value) ? wholeNumberText(value) : QStringLiteral("\u2013");
}

/// Where the knob sits: the value, or neutral for a value that is not a number.
double knobValue(double value, double neutral)
{
    return std::isfinite(value) ? value : neutral;
}

// The row belongs to `parent`. `set` lives on in the row's actions, so whatever it captures by
// reference must outlive the row.
SliderRow* brushRow(const core::AdjustmentSpec& spec, std::function<void(double)> set, QWidget* parent)
{
    SliderRow::Actions actions;
    actions.begin = [] {}; // brush settings are never undone
    actions.set = std::move(set);
    return new SliderRow(spec, std::move(actions), parent);
}

} // namespace

QString BrushSettings::diameterText(double size, double longerSide)
{
    // The radius is a fraction of the longer side, so twice the radius times that side gives
    // pixels: a radius of 0.05 on a 6000 pixel side gives 600 px.
    const double diameter = 2 * editor::MaskTool::brushRadius(size) * longerSide;
    return wholeLabel(diameter) + QStringLiteral(" px");
}

BrushSettings::BrushSettings(editor::EditorModel& editor, QWidget* parent) : QWidget(parent), m_editor(editor)
{
    // The lambdas below hold this reference, not the widget, so the mask state must live as long
    // as the controls do.
    editor::MaskState& state = editor.masks();
    m_paintOrErase = new controls::FlatSegmented(
        {{QVariant(false), QStringLiteral("paintbrush.pointed"), tr("Paint")},
         {QVariant(true), QStringLiteral("eraser"), tr("Erase")}},
        24, this);
    m_paintOrErase->setToolTip(tr("Hold Ctrl while painting for the other one (E switches)"));
    connect(m_paintOrErase, &controls::FlatSegmented::selectionChanged, this,
            [&state](const QVariant& value) { state.setErasing(value.toBool()); });

    // Clamped before storing: 0.4 is stored as 1 and 140 as 100.
    m_size = brushRow(brushSizeSlider(), [&state](double value) { state.setBrushSize(std::clamp(value, 1.0, 100.0)); },
                      this);
    m_feather = brushRow(brushFeatherSlider(), [&state](double value) { state.setBrushFeather(value); }, this);
    // Only the lower end is held here: 0 is stored as 1, while a large value passes unchanged.
    m_flow = brushRow(brushFlowSlider(), [&state](double value) { state.setBrushFlow(std::max(value, 1.0)); }, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_paintOrErase);
    column->addSpacing(static_cast<int>(controls::points(2)));
    column->addWidget(m_size);
    column->addWidget(m_feather);
    column->addWidget(m_flow);

    connect(&state, &editor::MaskState::erasingChanged, this, &BrushSettings::refresh);
    connect(&state, &editor::MaskState::brushSizeChanged, this, &BrushSettings::refresh);
    connect(&state, &editor::MaskState::brushFeatherChanged, this, &BrushSettings::refresh);
    connect(&state, &editor::MaskState::brushFlowChanged, this, &BrushSettings::refresh);
    // The size label is in photo pixels, so the same brush size needs a new label when the photo's
    // dimensions change.
    connect(&editor.status(), &editor::EditorStatus::imageSizeChanged, this, &BrushSettings::refresh);
    // No signal has arrived yet, so the first values are fetched by hand.
    refresh();
}

void BrushSettings::refresh()
{
    const editor::MaskState& state = m_editor.masks();
    m_paintOrErase->setSelection(QVariant(state.erasing()));
    const auto& [width, height] = m_editor.status().imageSize();
    // The label gets the raw value and the knob the guarded one: a size that is not a number puts
    // the knob at 35 and still reads "– px". Taking the longer side makes 4000 × 6000 and 6000 ×
    // 4000 give the same diameter.
    m_size->setDisplay({.value = knobValue(state.brushSize(), kNeutralSize),
                        .label = diameterText(state.brushSize(), std::max(width, height)),
                        .neutral = kNeutralSize});
    m_feather->setDisplay({.value = knobValue(state.brushFeather(), kNeutralFeather),
                           .label = wholeLabel(state.brushFeather()),
                           .neutral = kNeutralFeather});
    m_flow->setDisplay({.value = knobValue(state.brushFlow(), kNeutralFlow),
                        .label = wholeLabel(state.brushFlow()),
                        .neutral = kNeutralFlow});
}

} // namespace panels

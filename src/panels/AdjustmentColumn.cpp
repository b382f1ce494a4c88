/*
 * Builds the editor's adjustment column: a histogram on top, slider groups or the mask panel in
 * the middle, and a revert button at the bottom. Control runs in a circle: a widget changes the
 * editor's model, the model signals the change, and refresh() writes the model's state back into
 * the widgets. The model therefore holds the truth, and the widgets only mirror it. Single changes
 * and slider drags record an undo step before they touch the model. While the pointer is inside,
 * an application-wide event filter reports its moves to the renderer.
 */
#include "panels/AdjustmentColumn.h"

#include "controls/NeutralToggles.h"
#include "controls/Palette.h"
#include "controls/PlainText.h"
#include "controls/Points.h"
#include "controls/QuietScrollBar.h"
#include "editor/CanvasRenderer.h"
#include "editor/EditorModel.h"
#include "panels/ColumnGroups.h"
#include "panels/ColumnRows.h"
#include "panels/HistogramView.h"
#include "panels/Kelvin.h"
#include "panels/MaskPanel.h"
#include "panels/Panel.h"
#include "panels/PanelPoints.h"
#include "panels/RevertButton.h"
#include "panels/SliderRow.h"

#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace panels {
namespace {

using Group = core::AdjustmentSpec::Group;

// The title is the group's raw value, untranslated, because refresh() turns a panel's title back
// into its group. A translated title would no longer be recognised, and the panel would stop
// showing as modified.
QString groupTitle(Group group)
{
    return QString::fromUtf8(core::rawValue(group));
}

// Wraps `content` in a box with margins. The layout makes the content a child of the box, and the
// box belongs to `parent`.
QWidget* padded(QWidget* content, QMargins margins, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->addWidget(content);
    return box;
}

} // namespace

// Widgets come first, then the model's signals, then a first refresh(). That order matters:
// refresh() uses the scroll area, mask panel, revert button, white balance controls and both notes
// without null tests.
Inspector::Inspector(editor::EditorModel& editor, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_drag(editor)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_histogram = new HistogramView(editor.histogram(), editor.status(), this);
    m_histogram->setFixedHeight(pt(kHistogramHeightPoints));
    column->addWidget(padded(m_histogram, {pt(16), pt(8), pt(16), pt(10)}, this));
    column->addWidget(new Divider(this));

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    controls::quietScrollBar(*m_scroll);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(buildAdjustments());
    // The scroll area and the mask panel both stretch, but refresh() shows just one of them, which
    // then takes all the height between histogram and button.
    column->addWidget(m_scroll, 1);
    m_maskPanel = new MaskPanel(editor, this);
    column->addWidget(m_maskPanel, 1);

    column->addWidget(new Divider(this));
    m_revert = new RevertButton(this);
    connect(m_revert, &QAbstractButton::clicked, this, [this] { revert(); });
    column->addWidget(padded(m_revert, {pt(16), pt(12), pt(16), pt(12)}, this));

    // Each signal leads to the same full refresh, so no handler has to know which widgets a change
    // touches. A new piece of state shown in the column needs its signal connected here.
    connect(&editor.adjust(), &editor::AdjustmentsModel::valueChanged, this, [this] { refresh(); });
    editor::EditorStatus& status = editor.status();
    connect(&status, &editor::EditorStatus::maskingChanged, this, [this] { refresh(); });
    connect(&status, &editor::EditorStatus::isLoadingChanged, this, [this] { refresh(); });
    connect(&status, &editor::EditorStatus::failedChanged, this, [this] { refresh(); });
    connect(&status, &editor::EditorStatus::asShotKelvinChanged, this, [this] { refresh(); });
    connect(&status, &editor::EditorStatus::eyedropperChanged, this, [this] { refresh(); });
    // Signals tell only of later changes, so the starting state has to be fetched once by hand.
    refresh();
}

// The column can be destroyed with the pointer still inside, before leaveEvent has taken the
// filter off the application.
Inspector::~Inspector()
{
    if (m_tracking)
        qApp->removeEventFilter(this);
}

// The preferred width is fixed, whatever the contents ask for; the height comes from the layout.
QSize Inspector::sizeHint() const
{
    return {pt(kWidthPoints), QWidget::sizeHint().height()};
}

QWidget& Inspector::adjustmentsPlace() const
{
    return *m_scroll;
}

// Finds a panel by its title, which is the group's raw value; nullptr when no panel carries it.
Panel* Inspector::panel(const QString& title) const
{
    for (Panel* candidate : m_panels) {
        if (candidate->title() == title)
            return candidate;
    }
    return nullptr;
}

// Finds a slider row by the id of its spec; nullptr for an unknown id.
SliderRow* Inspector::row(const std::string& id) const
{
    for (SliderRow* candidate : m_rows) {
        if (candidate->spec().id == id)
            return candidate;
    }
    return nullptr;
}

// ---- Building ------------------------------------------------------------------------------

QWidget* Inspector::buildAdjustments()
{
    // Created without a parent: the constructor hands it to the scroll area, which takes
    // ownership.
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    for (const Group group : inspectorGroups()) {
        Panel* panel = buildPanel(group, content);
        // m_panels and m_rows only point at widgets that Qt's parent chain owns, so they must not
        // be deleted through these lists.
        m_panels.push_back(panel);
        stack->addWidget(panel);
        stack->addWidget(new Divider(content));
    }
    m_hint = makeNote(tr("Drag anywhere on a slider's row. It catches at zero; double-click to reset, "
                         "hold Shift for fine control."),
                      content, Qt::AlignHCenter);
    m_hint->setContentsMargins(pt(16), pt(16), pt(16), pt(16));
    stack->addWidget(m_hint);
    stack->addStretch(1);
    return content;
}

// Connects a panel to the editor through two callbacks. Both capture the group by value, because
// the panel keeps them after this function has returned.
Panel* Inspector::buildPanel(Group group, QWidget* parent)
{
    auto reset = [this, group] { m_editor.resetGroup(group); };
    auto peek = [this, group](bool pressed) {
        // A press asks for the picture without this group's adjustments; the release passes
        // nullopt, which ends the comparison.
        m_editor.peekWithout(pressed ? std::optional<Group>(group) : std::nullopt);
    };
    auto* panel = new Panel(groupTitle(group), reset, peek, parent);
    addGroupItems(*panel, group);
    return panel;
}

// Items appear in the order they are added: the special white balance controls first, then the
// group's sliders, then a note for Basic or Detail. The members set here exist only if
// inspectorGroups() lists those three groups, which refresh() relies on.
void Inspector::addGroupItems(Panel& panel, Group group)
{
    if (group == Group::whiteBalance) {
        m_whitePoint = new EyedropperButton;
        controls::setPlainToolTip(*m_whitePoint,
                                  tr("Click something that should be white or grey, with some detail left: blown-out "
                                     "highlights have no colour to measure (%1 to cancel)")
                                      .arg(QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText)));
        m_whitePoint->setAccessibleName(tr("White Point"));
        // Listens to clicked, not toggled: refresh() sets the button with setChecked, which emits
        // toggled but not clicked, so following the model does not switch the eyedropper again.
        // The new state is the opposite of the model's, not the button's.
        connect(m_whitePoint, &QAbstractButton::clicked, this,
                [this] { m_editor.status().setEyedropper(!m_editor.status().eyedropper()); });
        panel.addItem(makeTitledRow(tr("White Point"), m_whitePoint, &panel));

        m_blackAndWhite = new controls::NeutralSwitch(QString());
        controls::setPlainToolTip(
            *m_blackAndWhite,
            tr("Black & White: keeps each colour's brightness. Temperature and Tint still shape the tones."));
        m_blackAndWhite->setAccessibleName(tr("Black & White"));
        // toggled also fires when code sets the switch, which is why refresh() blocks its signals
        // while doing so.
        connect(m_blackAndWhite, &QAbstractButton::toggled, this, [this](bool on) { setBlackAndWhite(on); });
        panel.addItem(makeTitledRow(tr("Black & White"), m_blackAndWhite, &panel));
    }
    for (const core::AdjustmentSpec* spec : sliderSpecs(group)) {
        SliderRow* slider = buildRow(*spec, &panel);
        m_rows.push_back(slider);
        panel.addItem(slider);
    }
    if (group == Group::basic) {
        m_brightnessNote = makeNote(tr("Earlier Brightness adjustment retained. Reset Basic to clear it."), &panel);
        panel.addItem(m_brightnessNote);
    }
    if (group == Group::detail) {
        m_detailNote =
            makeNote(tr("Detail applies to RAW files only; it has no effect on JPEG or HEIC files."), &panel);
        panel.addItem(m_detailNote);
    }
}

SliderRow* Inspector::buildRow(const core::AdjustmentSpec& spec, QWidget* parent)
{
    SliderRow::Actions actions;
    // The undo step is recorded once at the start of a drag, not for each value, so one undo takes
    // back the whole movement.
    actions.begin = [this] {
        m_drag.begin();
        m_editor.recordUndo();
    };
    // The field pointer is copied out of the spec, so the callback does not depend on the
    // reference passed in. Values that arrive while m_drag does not hold are dropped.
    actions.set = [this, field = spec.keyPath](double value) {
        if (m_drag.holds())
            setValue(field, value);
    };
    return new SliderRow(spec, std::move(actions), parent);
}

// ---- Following the model -------------------------------------------------------------------

void Inspector::refresh()
{
    const core::Adjustments& edit = m_editor.adjust().value();
    const editor::EditorStatus& status = m_editor.status();
    // An empty result has three effects below: no kelvin entry on the temperature row, a disabled
    // white point button, and the Detail note shown.
    const std::optional<double> asShot = usableAsShotKelvin(status.asShotKelvin());
    const bool masking = status.masking();
    m_scroll->setVisible(!masking);
    m_maskPanel->setVisible(masking);
    // A photo that cannot be opened has nothing to adjust: its controls rest, as its canvas
    // says why.
    m_scroll->setEnabled(!status.failed());
    m_maskPanel->setEnabled(!status.failed());

    for (Panel* panel : m_panels) {
        const std::optional<Group> group = core::groupFromRawValue(panel->title().toStdString());
        // A title that matches no group leaves its panel unmarked.
        panel->setModified(group && isGroupModified(edit, *group));
    }
    refreshRows(asShot);
    m_whitePoint->setEnabled(asShot.has_value());
    m_whitePoint->setChecked(status.eyedropper());
    {
        // Without the blocker, an undo that switches black and white off would come back through
        // toggled into setBlackAndWhite, recording a new undo step and writing the model in the
        // middle of a refresh.
        const QSignalBlocker quiet(m_blackAndWhite);
        m_blackAndWhite->setChecked(edit.blackAndWhite != 0);
    }
    m_brightnessNote->setVisible(edit.brightness != 0);
    // A missing as-shot temperature stands for a file that is not RAW. The note waits until
    // loading is over, so it does not appear just because the value has yet to arrive.
    m_detailNote->setVisible(!status.isLoading() && !asShot);
    refreshRevert();
}

// Gives each row its value, label and monochrome state from the model. A row keeps no number of
// its own that could drift from the edit.
void Inspector::refreshRows(std::optional<double> asShot)
{
    const core::Adjustments& edit = m_editor.adjust().value();
    for (SliderRow* slider : m_rows) {
        const core::AdjustmentSpec& spec = slider->spec();
        SliderRow::Display display;
        display.value = edit.*spec.keyPath;
        display.label = valueText(spec.format, display.value, asShot);
        display.monochrome = edit.blackAndWhite != 0;
        // The stored temperature is a shift, so it can be shown and typed in kelvin only when the
        // as-shot value is known. The callback keeps that same value, so typed numbers are
        // converted back from the base they were shown with.
        if (spec.format == core::AdjustmentSpec::Format::kelvin && asShot) {
            const double a = *asShot;
            display.entry = SliderValueEntry{kelvinOf(display.value, a), kelvinBounds(a), QStringLiteral("K"),
                                             [this, a](double kelvin) { applyKelvin(kelvin, a); }};
        }
        slider->setDisplay(std::move(display));
    }
}

void Inspector::refreshRevert()
{
    const core::Adjustments& edit = m_editor.adjust().value();
    const bool masking = m_editor.status().masking();
    const QString undo = undoKeyText();
    // One button serves two purposes. This choice must match the one in revert(), or the label
    // would promise something other than what the click does.
    if (masking) {
        m_revert->configure(tr("Remove All Masks"), QStringLiteral("trash"),
                            tr("Removes every mask; the other adjustments stay (%1 undoes)").arg(undo));
        m_revert->setEnabled(!edit.masks.empty() && !m_editor.status().failed());
    } else {
        m_revert->configure(tr("Revert to Original"), QStringLiteral("arrow.counterclockwise"),
                            tr("Clears every adjustment, including the crop; masks stay (%1 undoes)").arg(undo));
        m_revert->setEnabled(!isUnadjusted(edit) && !m_editor.status().failed());
    }
    m_revertMasking = masking;
}

// ---- Changes -------------------------------------------------------------------------------

void Inspector::setValue(double core::Adjustments::* field, double value)
{
    // Copies the whole edit, changes one field and sets it back, leaving the others as they were.
    // It records no undo step, so callers do that first: at the start of a drag, or just before a
    // single change.
    core::Adjustments edit = m_editor.adjust().value();
    edit.*field = value;
    m_editor.adjust().setValue(std::move(edit));
}

void Inspector::setBlackAndWhite(bool on)
{
    m_editor.recordUndo();
    // The switch is stored as a number, 1 or 0, so it fits the same field type as the sliders;
    // refresh() reads anything but 0 as on.
    setValue(&core::Adjustments::blackAndWhite, on ? 1 : 0);
}

// A typed temperature is one complete change, so it gets its own undo step, then is stored as a
// shift from `asShot`.
void Inspector::applyKelvin(double kelvin, double asShot)
{
    m_editor.recordUndo();
    setValue(&core::Adjustments::temperature, temperatureShift(kelvin, asShot));
}

// Removes either the masks or everything else, depending on the mode, and leaves the other part in
// place.
void Inspector::revert()
{
    m_editor.renderer().crossFade();
    const core::Adjustments& edit = m_editor.adjust().value();
    if (m_editor.status().masking()) {
        core::Adjustments withoutMasks = edit;
        withoutMasks.masks.clear();
        m_editor.replaceAdjustments(withoutMasks);
        // The selection is cleared after the masks are gone, so it cannot go on naming one that no
        // longer exists.
        m_editor.selectMask(std::nullopt, std::nullopt);
    } else {
        // Starts from default adjustments and carries over only the masks, so an adjustment field
        // added later is reset here without extra code.
        core::Adjustments original;
        original.masks = edit.masks;
        m_editor.replaceAdjustments(original);
    }
    m_revert->turn();
}

// ---- Pointer over the column ---------------------------------------------------------------

void Inspector::enterEvent(QEnterEvent* event)
{
    // Children take the moves themselves; the application filter sees them all while inside.
    if (!m_tracking) {
        // m_tracking pairs each installation with one removal, and tells the destructor whether
        // there is still something to remove.
        qApp->installEventFilter(this);
        m_tracking = true;
    }
    m_editor.renderer().setControlsIntent(true);
    QWidget::enterEvent(event);
}

void Inspector::leaveEvent(QEvent* event)
{
    if (m_tracking) {
        // Outside the column the filter would only cost time, since it sees the events of the
        // entire application.
        qApp->removeEventFilter(this);
        m_tracking = false;
    }
    m_editor.renderer().setControlsIntent(false);
    QWidget::leaveEvent(event);
}

bool Inspector::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        // The filter also receives events of objects that are not widgets, such as windows; the
        // cast gives null for those and they are skipped.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == this || isAncestorOf(widget)))
            m_editor.renderer().setControlsIntent(true);
    }
    // The base class returns false, so events are watched but still reach their target.
    return QWidget::eventFilter(watched, event);
}

} // namespace panels

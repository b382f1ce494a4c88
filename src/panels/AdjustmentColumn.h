#pragma once

#include "core/AdjustmentTable.h"
#include "editor/EditGesture.h"

#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QScrollArea;

namespace controls {
class NeutralSwitch;
}
namespace editor {
class EditorModel;
}

namespace panels {

class EyedropperButton;
class HistogramView;
class MaskPanel;
class Panel;
class RevertButton;
class SliderRow;

/// The editor's right-hand column: the histogram, one panel per adjustment group (in mask mode
/// the mask panel's place), and the revert button. It holds no edit state: it shows the editor
/// model's recipe and flags and makes every change through the model, so each change is undoable,
/// saved and drawn. Rebuilt in place (rows keep their gestures) whenever the recipe or a flag
/// changes. Movement of the pointer over the column tells the canvas an edit may be coming.
///
/// Main thread only; the editor model outlives the column.
class Inspector : public QWidget {
    Q_OBJECT
public:
    static constexpr double kWidthPoints = 292;
    static constexpr double kHistogramHeightPoints = 72;

    explicit Inspector(editor::EditorModel& editor, QWidget* parent = nullptr);
    ~Inspector() override;

    HistogramView& histogram() const { return *m_histogram; }
    const std::vector<Panel*>& panels() const { return m_panels; }
    /// The panel titled `title`, or null.
    Panel* panel(const QString& title) const;
    /// The slider row of table row `id`, or null.
    SliderRow* row(const std::string& id) const;
    RevertButton& revertButton() const { return *m_revert; }
    EyedropperButton& whitePointButton() const { return *m_whitePoint; }
    controls::NeutralSwitch& blackAndWhiteSwitch() const { return *m_blackAndWhite; }
    QLabel& brightnessNote() const { return *m_brightnessNote; }
    QLabel& detailNote() const { return *m_detailNote; }
    QWidget& adjustmentsPlace() const;
    MaskPanel& maskPanel() const { return *m_maskPanel; }

    /// Applies typed Kelvin `kelvin` for as-shot `asShot` as one undo step.
    void applyKelvin(double kelvin, double asShot);
    /// The revert button's press: cross-fade, then revert (or remove the masks).
    void revert();

    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildAdjustments();
    Panel* buildPanel(core::AdjustmentSpec::Group group, QWidget* parent);
    void addGroupItems(Panel& panel, core::AdjustmentSpec::Group group);
    SliderRow* buildRow(const core::AdjustmentSpec& spec, QWidget* parent);
    void refresh();
    void refreshRows(std::optional<double> asShot);
    void refreshRevert();
    void setValue(double core::Adjustments::* field, double value);
    void setBlackAndWhite(bool on);

    editor::EditorModel& m_editor;
    editor::EditGesture m_drag; ///< the slider press in progress
    HistogramView* m_histogram;
    QScrollArea* m_scroll;
    MaskPanel* m_maskPanel;
    std::vector<Panel*> m_panels;
    std::vector<SliderRow*> m_rows;
    EyedropperButton* m_whitePoint = nullptr;
    controls::NeutralSwitch* m_blackAndWhite = nullptr;
    QLabel* m_brightnessNote = nullptr;
    QLabel* m_detailNote = nullptr;
    QLabel* m_hint = nullptr;
    RevertButton* m_revert;
    bool m_tracking = false;
    bool m_revertMasking = false;
};

} // namespace panels

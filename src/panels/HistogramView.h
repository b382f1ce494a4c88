#pragma once

#include "controls/AnimatedValue.h"

#include <QWidget>

#include <vector>

class QPainter;

namespace editor {
class EditorStatus;
class HistogramModel;
} // namespace editor

namespace panels {

class ClippingMark;

/// The RGB histogram of the photo being edited: three translucent areas, red, green, blue over
/// one another, with the clipping mark in the top-right corner. Fades out (0.2 s) while there is
/// no histogram. Draws only; redraws on each publication of the model. Main thread only; the
/// model and status outlive it.
class HistogramView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBins = 64;
    static constexpr double kTopPaddingPoints = 8;

    HistogramView(editor::HistogramModel& model, editor::EditorStatus& status, QWidget* parent = nullptr);

    /// Draws the three areas into a `size` rectangle at the painter's origin. Nothing for fewer
    /// than 256 values or when bins 1 … 62 hold no positive red, green or blue value; bins 0 and
    /// 63 are cut at the top rather than setting the scale.
    static void drawCurves(QPainter& painter, const std::vector<float>& bins, QSizeF size);

    double shownOpacity() const { return m_opacity.value(); }
    ClippingMark& clippingMark() const { return *m_mark; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void binsChanged(bool animated);
    void placeMark();

    editor::HistogramModel& m_model;
    ClippingMark* m_mark;
    controls::AnimatedValue m_opacity;
};

} // namespace panels

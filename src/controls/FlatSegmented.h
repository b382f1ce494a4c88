#pragma once

#include "controls/AnimatedValue.h"

#include <QVariant>
#include <QWidget>

#include <vector>

namespace controls {

class TouchButton;

/// Picks one value out of a few: segments sharing the row's width inside a faint rounded well;
/// a highlight behind the selected segment slides to a newly chosen one (ease-out 0.32 s; it jumps
/// with reduce-motion or when nothing was selected). A selection no option has shows no
/// highlight. Choosing writes the value and emits `selectionChanged` once per change. Titles are
/// plain text. Main thread only.
class FlatSegmented : public QWidget {
    Q_OBJECT
public:
    struct Option {
        QVariant value;
        QString symbol; ///< empty for a text-only segment
        QString title;
    };

    FlatSegmented(std::vector<Option> options, double heightPoints = 24, QWidget* parent = nullptr);

    QVariant selection() const { return m_selection; }
    /// Moves the highlight without animation (a change made elsewhere carries none).
    void setSelection(const QVariant& value);
    /// What a click on segment `index` does.
    void choose(int index);

    int selectedIndex() const;
    /// The highlight's current rectangle; empty when nothing is selected.
    QRectF highlightRect() const;
    QRectF segmentRect(int index) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void selectionChanged(const QVariant& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutSegments();
    void moveHighlight(bool animated);
    void updateTitles();

    std::vector<Option> m_options;
    std::vector<TouchButton*> m_segments;
    QVariant m_selection;
    double m_height;
    bool m_hasHighlight = false;
    AnimatedValue m_highlightX;
    AnimatedValue m_highlightWidth;
};

} // namespace controls

#pragma once

#include "controls/AnimatedValue.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QPainter;

namespace panels {

/// The background of a mask row or a shape row: a faint rounded fill (radius 6) under the pointer
/// while the row is not selected, and the selection fill at `opacity` while it is. Keeps no
/// state: the row passes its own flags. Within a list the selection fill is drawn by the list's
/// `RowHighlight`, so that it slides instead of fading; a row without one paints its own.
struct RowBackground {
    static constexpr double kCornerPoints = 6;
    static constexpr double kHoverOpacity = 0.06;

    bool selected = false;
    bool hover = false;
    double opacity = 0.09; ///< strength of the selection fill

    /// The hover fill: none on a selected row, whose selection fill says enough.
    double hoverOpacity() const { return hover && !selected ? kHoverOpacity : 0; }
    /// The selection fill the row paints itself: none when a highlight carries it.
    double selectionOpacity(bool highlighted) const { return selected && !highlighted ? opacity : 0; }
    /// Paints the two fills into `row` at the opacities given (a row animates its hover fill).
    static void paint(QPainter& painter, const QRectF& row, const QWidget* widget, double hoverOpacity,
                      double selectionOpacity);
};

/// The selection fill of one list of rows (the mask rows, or the shape rows): one rounded
/// rectangle that moves from the old selected row's frame to the new one's with the list's
/// content animation (0.32 s ease-out; 0.12 s with reduce-motion) instead of fading one out and
/// another in. It appears and disappears with a fade when there is no row to move from or to.
///
/// A child of `host`, a common ancestor of every row of the list, stacked beneath its siblings
/// and taking no input; the containers between it and the rows must not fill their background.
/// It keeps following its row when the layout moves the row or a container of it; when the row
/// is hidden or destroyed it fades out where it was. Main thread only; owned by `host`.
class RowHighlight : public QWidget {
    Q_OBJECT
public:
    RowHighlight(double opacity, QWidget* host);

    /// A row reports each setting of its selected flag. The last row reported selected is the one
    /// followed; a row reported unselected lets go only if it is the one followed, so a move of
    /// the selection reported in either order slides.
    void setRowSelected(QWidget* row, bool selected);
    QWidget* row() const { return m_row; }
    double fillOpacity() const { return m_opacity; }
    /// The rectangle drawn now, in the host's coordinates, and how visible it is (0…1).
    QRectF shownRect() const { return m_shown; }
    double visibility() const { return m_visibility.value(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(QWidget* row);
    void watchChain(bool watch);
    std::optional<QRectF> targetRect() const;
    void place();

    double m_opacity;
    QPointer<QWidget> m_row;
    std::vector<QPointer<QWidget>> m_watched; ///< the row and its containers up to the host
    QRectF m_from;
    QRectF m_shown;
    controls::AnimatedValue m_progress; ///< 0 at `m_from`, 1 on the row
    controls::AnimatedValue m_visibility;
};

} // namespace panels

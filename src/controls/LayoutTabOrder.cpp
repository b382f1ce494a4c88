/*
 * Walks the widget tree depth first, collecting Tab stops, then chains each one after its
 * predecessor.
 */
#include "controls/LayoutTabOrder.h"

#include <QLayout>
#include <QWidget>

#include <unordered_set>
#include <vector>

namespace controls {

namespace {

struct StopCollector {
    std::vector<QWidget*> stops;
    std::unordered_set<const QWidget*> seen;

    void visit(QWidget& widget)
    {
        // A window ends the walk, root included. Insertion fails for a widget already reached
        // through a layout, so the children loop below adds only those no layout placed.
        if (widget.isWindow() || !seen.insert(&widget).second)
            return;
        if (widget.focusPolicy() & Qt::TabFocus)
            stops.push_back(&widget);
        if (QLayout* layout = widget.layout())
            visitLayout(*layout);
        for (QObject* child : widget.children()) {
            if (auto* part = qobject_cast<QWidget*>(child))
                visit(*part);
        }
    }

    void visitLayout(QLayout& layout)
    {
        for (int i = 0; i < layout.count(); ++i) {
            QLayoutItem* item = layout.itemAt(i);
            if (QWidget* part = item->widget())
                visit(*part);
            else if (QLayout* inner = item->layout())
                visitLayout(*inner);
        }
    }
};

} // namespace

void followLayoutInTabOrder(QWidget& root)
{
    StopCollector collector;
    collector.visit(root);
    const std::vector<QWidget*>& stops = collector.stops;
    // Runs front to back, since each call places the second widget after the first: stops A, B, C
    // give (A, B), then (B, C).
    for (std::size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
}

} // namespace controls

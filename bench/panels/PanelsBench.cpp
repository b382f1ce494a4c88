// How long the inspector keeps the main thread per pointer move of a slider drag: the row's
// drag maths, the recipe copy and assignment (undo, canvas hand-off, save scheduling on fakes)
// and the column's repaint. The canvas's own frame comes on top of this.
#include "EditorFakes.h"
#include "panels/AdjustmentColumn.h"
#include "panels/SliderRow.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

namespace {

void send(QWidget& widget, QEvent::Type type, QPointF at)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, held, {});
    QCoreApplication::sendEvent(&widget, &event);
}

void BM_SliderMoveToPaintedColumn(benchmark::State& state)
{
    editor_testing::EditorHarness editor(3);
    editor.model->showPhoto(editor.at(0));
    panels::Inspector inspector(*editor.model);
    inspector.resize(static_cast<int>(panels::Inspector::kWidthPoints), 1100);
    inspector.show();
    QCoreApplication::processEvents();
    panels::SliderRow& row = *inspector.row("exposure");
    const QPointF start(60, 28);
    send(row, QEvent::MouseButtonPress, start);
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 80;
        send(row, QEvent::MouseMove, start + QPointF(10 + step, 0));
        QCoreApplication::processEvents(); // paints what the move dirtied
    }
    send(row, QEvent::MouseButtonRelease, start);
    benchmark::DoNotOptimize(editor.model->adjust().value().exposure);
}
BENCHMARK(BM_SliderMoveToPaintedColumn)->Unit(benchmark::kMicrosecond);

} // namespace


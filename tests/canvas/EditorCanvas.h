#pragma once

#include "CanvasHarness.h"
#include "EditorFakes.h"
#include "canvas/CanvasView.h"

#include <QMouseEvent>

#include <memory>

/// An editor model drawing on a real canvas shown in a `CanvasView` (offscreen, one point per
/// pixel), with one photo open: what pointer input reaches in the application.
struct EditorCanvas {
    explicit EditorCanvas(int width = 480, int height = 360);
    ~EditorCanvas();

    /// Runs frames and main-queue work for `seconds` of virtual time.
    void run(double seconds);
    /// Widget coordinates (y down) of a view point (y up).
    QPointF widgetPoint(QPointF viewPoint) const { return {viewPoint.x(), view->height() - viewPoint.y()}; }
    /// The drawable pixel under a widget point.
    canvas::Point pixelAt(QPointF widget) const;

    /// Real mouse events at fractional widget points (QTest's own take whole points).
    void press(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void move(QPointF to);
    void release(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    std::shared_ptr<canvas::Canvas> canvas;
    std::shared_ptr<editor_testing::FakeLibrary> library = std::make_shared<editor_testing::FakeLibrary>();
    editor_testing::FakeSessions sessions;
    std::unique_ptr<editor::EditorModel> model;
    std::unique_ptr<canvas::CanvasView> view;
    core::Photo photo;
};

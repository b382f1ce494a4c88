/*
 * Builds an editor model and a visible view over one canvas, then drives them with virtual time
 * and synthetic mouse events. The constructor opens a photo and answers its session request by
 * hand, so tests start with a loaded photo. Input goes through Qt's event dispatch to the view;
 * its effects on the queues appear once `run` moves the clock.
 */
#include "EditorCanvas.h"

#include "canvas/EditorRenderer.h"
#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"

#include <QApplication>

#include <cmath>

#include <gtest/gtest.h>

namespace {

} // namespace

EditorCanvas::EditorCanvas(int width, int height)
    : canvas(canvas::Canvas::make(60.0)), photo(photoAt(kPhoto))
{
    editor::EditorModel::Services services;
    services.library = library;
    services.sessions = &sessions;
    services.renderer = canvas::makeEditorRenderer(canvas);
    services.estimatedCanvas = [] { return std::nullopt; };
    model = std::make_unique<editor::EditorModel>(std::move(services));
    view = std::make_unique<canvas::CanvasView>(canvas);
    view->resize(width, height);
    view->show();
    view->attach(model.get());
    library->visible = {photo};
    model->showPhoto(photo);
    run(0.05);
    const auto requests = sessions.urgentRequests();
    // EXPECT does not stop the constructor, so the check below keeps `back()` off an empty list.
    EXPECT_FALSE(requests.empty());
    if (!requests.empty())
        requests.back().completion(openSession(photo, 0.25));
    run(0.3);
}

EditorCanvas::~EditorCanvas()
{
    // The view goes before the model it was attached to by raw pointer; the final run lets queued
    // work finish.
    view.reset();
    model.reset();
    canvas->deactivate();
    run(0.5);
}

void EditorCanvas::run(double seconds)
{
    auto& render = static_cast<platform::SerialQueue&>(*canvas->queue());
    // The 1e-9 stops rounding from adding a frame: 0.05 s gives 3 steps. Zero seconds still runs
    // one.
    const int steps = std::max(1, static_cast<int>(std::ceil(seconds * 60 - 1e-9)));
    for (int i = 0; i < steps; ++i) {
        canvasClock().advance(1.0 / 60.0);
        // Render work may post to the main queue and the reverse, so both are drained in turn
        // until the main queue is empty, for 20 rounds at most.
        for (int round = 0; round < 20; ++round) {
            render.sync([] {});
            if (platform::mainQueue().drain() == 0)
                break;
        }
    }
    QApplication::processEvents();
}

canvas::Point EditorCanvas::pixelAt(QPointF widget) const
{
    const double scale = canvas->layout().pointScale;
    return {widget.x() * scale, (view->height() - widget.y()) * scale};
}

namespace {

void send(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers modifiers)
{
    QMouseEvent event(type, at, widget.mapTo(widget.window(), at), widget.mapToGlobal(at), button, buttons,
                      modifiers);
    QApplication::sendEvent(&widget, &event);
}

} // namespace

void EditorCanvas::press(QPointF at, Qt::KeyboardModifiers modifiers)
{
    send(*view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
}

void EditorCanvas::move(QPointF to)
{
    // A move changes no button, yet reports the left one as held, which makes it a drag.
    send(*view, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
}

void EditorCanvas::release(QPointF at, Qt::KeyboardModifiers modifiers)
{
    send(*view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
}

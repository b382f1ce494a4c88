#include "app/intro/LaunchIntro.h"

#include "app/intro/IntroView.h"
#include "controls/ClickFocus.h"
#include "controls/FrameScheduler.h"
#include "controls/ModalFocus.h"
#include "controls/ReduceMotion.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace app {

namespace {

QPointer<LaunchIntro> s_current;

/// Whether a key on its way to `receiver` was typed in `window`: the receiver is one of its
/// widgets or its native window.
bool isTypedIn(const QObject* receiver, const QWidget& window)
{
    if (receiver->isWidgetType())
        return static_cast<const QWidget*>(receiver)->window() == &window;
    return receiver->isWindowType() && receiver == window.windowHandle();
}

} // namespace

LaunchIntro& LaunchIntro::start(QWidget& parent, std::function<void()> finished)
{
    if (s_current)
        delete s_current.data();
    auto* intro = new LaunchIntro(parent, std::move(finished));
    s_current = intro;
    intro->begin();
    return *intro;
}

LaunchIntro* LaunchIntro::current() { return s_current.data(); }

LaunchIntro::LaunchIntro(QWidget& parent, std::function<void()> finished)
    : QObject(&parent), m_parent(parent), m_finished(std::move(finished)),
      m_frameId(controls::FrameScheduler::makeId())
{
}

LaunchIntro::~LaunchIntro()
{
    controls::FrameScheduler::shared().remove(m_frameId);
    if (m_keysTaken)
        qApp->removeEventFilter(this);
}

void LaunchIntro::begin()
{
    m_clock.start = platform::processClock().now();
    m_reduceMotion = controls::reduceMotion();
    m_view = new IntroView(m_clock, m_reduceMotion, [self = QPointer<LaunchIntro>(this)] {
        if (self)
            self->finish();
    }, &m_parent);
    m_view->setGeometry(m_parent.rect());
    // While it plays it covers the window with opaque ground: nothing beneath is painted for
    // its frames.
    m_view->setAttribute(Qt::WA_OpaquePaintEvent);
    m_view->show();
    m_modal = std::make_unique<controls::ModalFocus>(*m_view, [] {});
    m_modal->begin();
    m_parent.installEventFilter(this);
    // While it plays, every key typed in its window ends it and reaches nothing there.
    qApp->installEventFilter(this);
    m_keysTaken = true;
    controls::FrameScheduler::shared().request(m_frameId, [self = QPointer<LaunchIntro>(this)] {
        if (!self)
            return false;
        self->m_view->update();
        return true;
    });
    platform::mainQueue().after(m_reduceMotion ? kReducedPlaySeconds : kPlaySeconds,
                                [self = QPointer<LaunchIntro>(this)] {
                                    if (self)
                                        self->finish();
                                });
}

void LaunchIntro::finish()
{
    if (m_clock.fadeStart)
        return;
    m_clock.fadeStart = platform::processClock().now();
    m_view->setAttribute(Qt::WA_OpaquePaintEvent, false); // the window shows through the fade
    if (m_keysTaken) {
        qApp->removeEventFilter(this);
        m_keysTaken = false;
    }
    m_modal->end();
    // Clicks while it fades do nothing, nor take the focus given back.
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setProperty(controls::kPressKeepsKeysProperty, true);
    platform::mainQueue().after(kFadeSeconds, [self = QPointer<LaunchIntro>(this)] {
        if (self)
            self->end();
    });
}

void LaunchIntro::end()
{
    m_parent.removeEventFilter(this);
    controls::FrameScheduler::shared().remove(m_frameId);
    // Nothing took the focus while it played: the window keeps it rather than whatever follows
    // the view in the window's tab order.
    if (m_parent.window()->focusWidget() == m_view)
        m_parent.setFocus(Qt::OtherFocusReason);
    m_view->hide();
    m_view->deleteLater();
    const auto finished = std::move(m_finished);
    s_current = nullptr;
    deleteLater();
    if (finished)
        finished();
}

bool LaunchIntro::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_parent && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        m_view->setGeometry(m_parent.rect());
        m_view->update();
        return false;
    }
    if (!m_keysTaken)
        return false;
    const auto type = event->type();
    // Only the keys of the window it covers: an alert or the settings window keeps its own.
    if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress || type == QEvent::KeyRelease)
        && !isTypedIn(watched, *m_parent.window()))
        return false;
    switch (type) {
    case QEvent::ShortcutOverride:
        // Claimed, so that no shortcut fires; the key press that follows ends the intro.
        event->accept();
        return true;
    case QEvent::KeyPress:
        finish();
        return true;
    case QEvent::KeyRelease:
        return true;
    default:
        return false;
    }
}

} // namespace app

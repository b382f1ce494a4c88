#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace controls {
class ModalFocus;
}

namespace app {

class IntroView;

/// The launch intro: a short animation that plays once per process over the main window when it
/// first shows (never in the test sandbox; the caller decides). A painted landscape passes from
/// night to dawn, the sun becomes the application's mark and the product name appears beneath it.
///
/// It covers its parent exactly, as an overlay inside the window (Linux compositors do not let an
/// application place a child window), follows the parent's size, and ends by itself after 7.2 s
/// (1.8 s with reduce-motion) or at a click or any key typed in its window, which it consumes while
/// it plays (a key typed in another window, an alert, stays that window's). Then it fades out
/// over 0.6 s, during which keys reach the window as usual and clicks do nothing, and runs
/// `finished` exactly once. While it plays it holds the keyboard focus (`ModalFocus`); as the
/// fade begins the focus goes back, to whatever took it meanwhile (the grid, once loaded).
///
/// Main thread only. At most one runs (`current()`); it is a child of the parent, so closing the
/// window ends it without calling `finished`. Every deferred step finds it through a weak
/// reference and does nothing once it is gone.
class LaunchIntro final : public QObject {
    Q_OBJECT
public:
    static constexpr double kPlaySeconds = 7.2;
    static constexpr double kReducedPlaySeconds = 1.8;
    static constexpr double kFadeSeconds = 0.6;

    /// When the intro began and, once it does, when its fade began (process clock seconds).
    struct Clock {
        double start = 0;
        std::optional<double> fadeStart;
    };

    /// Starts the intro over `parent`, replacing one that still runs.
    static LaunchIntro& start(QWidget& parent, std::function<void()> finished);
    /// The running intro, or null.
    static LaunchIntro* current();

    /// Begins the fade-out; later calls do nothing.
    void finish();

    const Clock& clock() const { return m_clock; }
    bool reduceMotion() const { return m_reduceMotion; }
    IntroView& view() { return *m_view; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LaunchIntro(QWidget& parent, std::function<void()> finished);
    ~LaunchIntro() override;
    void begin();
    void end();

    QWidget& m_parent;
    std::function<void()> m_finished;
    Clock m_clock;
    bool m_reduceMotion = false;
    bool m_keysTaken = false;
    IntroView* m_view = nullptr;
    std::unique_ptr<controls::ModalFocus> m_modal;
    std::uint64_t m_frameId;
};

} // namespace app

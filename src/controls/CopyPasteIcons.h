#pragma once

#include "controls/AnimatedValue.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

namespace controls {

/// What the copy and paste glyphs share: a counter whose every change plays one run, the run
/// number that guards a run's late steps, the tick badge at the bottom-right corner and the
/// green flash of the glyph. The value the icon is created with plays nothing. Main thread only.
class CounterIcon : public QWidget {
    Q_OBJECT
public:
    ~CounterIcon() override;

    void setCount(std::int64_t count);
    std::int64_t count() const { return m_count; }
    int run() const { return m_run; }
    /// 0 grey … 1 `copyTint`.
    double flash() const { return m_flash.value(); }
    /// 0 hidden … 1 shown; the badge is scaled by 0.2 + 0.8 × this and drawn at its opacity.
    double check() const { return m_check.value(); }

    QSize sizeHint() const override;

protected:
    CounterIcon(std::int64_t count, QWidget* parent);

    /// One run for a changed counter; `run` is already the new run number.
    virtual void play(int run) = 0;
    /// After `delaySeconds` (the next turn when 0): `step`, unless the icon is gone by then.
    void later(double delaySeconds, std::function<void()> step);
    /// `step` only while `run` is still the latest run.
    bool isLatest(int run) const { return run == m_run; }
    /// The fade back to rest both icons end with: tick and flash out, ease-out 0.35 s.
    void fadeOutLater(double delaySeconds, int run);

    QColor glyphColor() const;
    /// The tick badge with its bottom-right corner on `corner`, before its own (4, 3) pt offset.
    void paintBadge(QPainter& painter, QPointF corner) const;

    AnimatedValue m_flash;
    AnimatedValue m_check;

private:
    std::int64_t m_count;
    int m_run = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

/// The Copy Adjustments glyph: a page lifts off a stack and springs back while a green tick pops
/// in, 1.3 s later both fade. With reduce-motion only the tick shows (at once) and fades.
class CopyIcon final : public CounterIcon {
    Q_OBJECT
public:
    explicit CopyIcon(std::int64_t copies, QWidget* parent = nullptr);

    /// 0 at rest … 1 with the front page 3 pt further up and right.
    double lift() const { return m_lift.value(); }

protected:
    void play(int run) override;
    void paintEvent(QPaintEvent* event) override;

private:
    AnimatedValue m_lift;
};

/// The Paste Adjustments glyph: a page falls into the clipboard, the clipboard gives a little and
/// a green tick pops in, 1.4 s later tick and green fade. With reduce-motion tick and green show
/// at once and fade. The clipboard takes the widget's font size, as the toolbar it sits in sets.
class PasteIcon final : public CounterIcon {
    Q_OBJECT
public:
    explicit PasteIcon(std::int64_t pastes, QWidget* parent = nullptr);

    /// 0: 11 pt above its place … 1: in place.
    double drop() const { return m_drop.value(); }
    /// The falling page's opacity.
    double page() const { return m_page.value(); }
    /// The clipboard's vertical scale about its base.
    double squash() const { return m_squash.value(); }

protected:
    void play(int run) override;
    void paintEvent(QPaintEvent* event) override;

private:
    AnimatedValue m_drop;
    AnimatedValue m_page;
    AnimatedValue m_squash;
};

} // namespace controls

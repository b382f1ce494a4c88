#pragma once

#include <QWidget>

namespace app {

/// A popover for a window too small to hold its content (the settings window's icon chooser):
/// a window of its own, of the popup kind, so it may reach past the window's edges, placed
/// under an anchor and drawn as the application's popovers are (card fill, hairline border).
/// It closes on a press outside it (which does nothing else: a press on the anchor that opened it
/// only closes it) and on Escape, which it takes. Opened by a key's click, it gives the keys to
/// its content's first Tab stop, else to the content. Main thread only.
class WindowPopup final : public QWidget {
    Q_OBJECT
public:
    /// Takes ownership of `content`; `parent` is the window it belongs to.
    WindowPopup(QWidget* content, QWidget* parent);

    /// Shows under `anchor`, 6 pt below it, centred on it and kept on its screen.
    void showBelow(const QWidget& anchor);
    QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* m_content;
};

} // namespace app

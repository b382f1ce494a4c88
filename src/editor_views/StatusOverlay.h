#pragma once

#include <QPointer>
#include <QWidget>

namespace controls {
class FlatSpinner;
}
namespace editor {
class EditorStatus;
}

namespace editor_views {

/// The captions over the canvas: "Original" at the top centre while the original is shown, and
/// at the bottom right "Loading RAW…" with a spinner while the photo loads or "This file can't be
/// opened" once it failed (failure wins). It takes no clicks at all: the canvas below gets them.
///
/// Its owner lays it over the whole canvas column and says how much of the top (the header band)
/// and the bottom (the photo bar) is covered; the captions keep clear of both.
///
/// Main thread only; observes the status, which outlives it or leaves it blank.
class StatusOverlay final : public QWidget {
    Q_OBJECT
public:
    explicit StatusOverlay(editor::EditorStatus& status, QWidget* parent = nullptr);

    void setTopInset(double points);
    void setBottomInset(double points);

    /// Where the captions are, in the overlay's coordinates; empty while not shown.
    QRectF originalRect() const;
    QRectF statusRect() const;
    QString statusText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    QPointer<editor::EditorStatus> m_status;
    controls::FlatSpinner* m_spinner = nullptr;
    double m_top = 0;
    double m_bottom = 0;
};

} // namespace editor_views

#pragma once

#include "controls/FlatButton.h"

namespace controls {
class FillingHeart;
}

namespace editor_views {

/// The favourite toggle of the editor's tools row: a quiet button, the size of the tool toggles
/// beside it, showing a heart that fills when the photo becomes a favourite and empties when it
/// stops being one. Its hover and press wash is the same rounded square as theirs. The owner
/// says what the heart shows; a click only emits `clicked`. Main thread only.
class FavoriteButton final : public controls::ToolbarQuietButton {
    Q_OBJECT
public:
    explicit FavoriteButton(QWidget* parent = nullptr);

    /// Shows `favorite`, with the heart's motion when `animated` (a toggle just made), else as
    /// it is (another photo).
    void showFavorite(bool favorite, bool animated);
    const controls::FillingHeart& heart() const { return *m_heart; }
    /// The rounded square the hover and press wash fills.
    QRectF washRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    controls::FillingHeart* m_heart;
};

} // namespace editor_views

#pragma once

#include "controls/AnimatedValue.h"

#include <QPixmap>
#include <QWidget>

namespace controls {
class DynamicColor;
}

namespace app {

/// The cross-fade of the detail column between the library grid and the editor. The place
/// being left is kept as a picture laid over the live place being entered, so that neither
/// screen is composed twice per frame:
/// - entering, the editor fades in with the standard ease-out (0.32 s) while the grid fades
///   out with the same curve;
/// - leaving, the editor fades out with an ease-out of 0.16 s while the grid fades in with the
///   standard curve; the editor's picture keeps the width it had and stays pinned to the
///   column's trailing edge while the column narrows for the sidebar.
/// Where both layers are partly clear the window background shows, as under two fading layers.
///
/// It covers the column it is given (a child of it, following its size), takes no clicks and
/// hides itself when both fades are done. Main thread only.
class PlaceFade final : public QWidget {
public:
    static constexpr double kEnterSeconds = 0.32;
    static constexpr double kEditorOutSeconds = 0.16;

    /// `background` is the window background behind both layers; it must outlive the fade.
    PlaceFade(QWidget& column, const controls::DynamicColor& background);

    /// The editor is now shown live; `grid` is the grid as it was.
    void enterEditor(QPixmap grid);
    /// The grid is now shown live; `editor` is the editor as it was.
    void leaveEditor(QPixmap editor);
    bool isFading() const { return m_editor.isMoving() || m_grid.isMoving(); }
    /// The opacities of the two layers now, 0 to 1.
    double editorOpacity() const { return m_editor.value(); }
    double gridOpacity() const { return m_grid.value(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    /// Shown over the column while a fade runs; hidden, its picture dropped, once both are done.
    void present();

    const controls::DynamicColor& m_background;
    QPixmap m_picture;
    bool m_entering = false;
    controls::AnimatedValue m_editor{0, [this] { present(); }};
    controls::AnimatedValue m_grid{1, [this] { present(); }};
};

} // namespace app

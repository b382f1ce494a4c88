#pragma once

#include "browser/ThumbnailSource.h"
#include "controls/AnimatedValue.h"
#include "core/Photo.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace controls {
class TouchButton;
}
namespace library {
class LibraryStore;
}

namespace editor_views {

class Filmstrip;

/// The photo bar along the bottom of the canvas: a 78 pt strip of the visible photos with a
/// small tab above it that shows or hides the strip (through the library's "showsFilmstrip",
/// which the menu's Show Photo Bar toggles too). Hidden, the bar slides 78 pt down out of
/// sight (0.32 s, `easeOut`) and leaves only its tab.
///
/// The strip exists only while it can be seen: a bar that first comes on screen hidden drops it
/// at once; hiding drops it 0.36 s later (after the slide) if the flag is still off then, and
/// showing makes it again at once. Checks are never cancelled; each reads the flag at its time.
///
/// The bar takes clicks only on its tab and its strip; the rest of its rectangle lets them
/// through to the canvas. Main thread only; the library outlives it.
class PhotoBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kBarHeight = 78;
    static constexpr double kOverlap = 6;
    static constexpr double kUnmountDelay = 0.36;
    static constexpr double kTabWidth = 44;
    static constexpr double kTabHeight = 20; ///< the 14 pt label and 6 pt below it

    using ThumbnailMaker = std::function<std::unique_ptr<browser::ThumbnailSource>()>;

    PhotoBar(library::LibraryStore& library, bool shown, ThumbnailMaker thumbnails, QWidget* parent = nullptr);
    ~PhotoBar() override;

    /// The bar's full height: the strip and the part of the tab above it.
    static double fullHeight() { return kBarHeight + kTabHeight - kOverlap; }

    bool isShown() const { return m_shown; }
    void setShown(bool shown);
    void setCurrent(const std::optional<core::Photo>& photo);
    bool isMounted() const { return m_strip != nullptr; }
    Filmstrip* strip() const { return m_strip; }
    controls::TouchButton& tabButton() { return *m_tab; }
    /// How far the bar is moved down now, in points.
    double offset() const { return m_offset.value(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void layoutParts();
    void mount();
    void unmount();
    void refreshTab();

    library::LibraryStore& m_library;
    ThumbnailMaker m_thumbnails;
    bool m_shown;
    bool m_appeared = false;
    std::optional<core::Photo> m_current;
    controls::TouchButton* m_tab = nullptr;
    QWidget* m_container = nullptr;
    Filmstrip* m_strip = nullptr;
    controls::AnimatedValue m_offset;
};

} // namespace editor_views

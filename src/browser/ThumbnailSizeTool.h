#pragma once

#include "library/LibraryStore.h"

#include <QWidget>

namespace controls {
class QuietSlider;
}

namespace browser {

/// The toolbar's thumbnail-size control: a small and a large photo symbol around a 110 pt slider
/// over 120–420 pt without snapping. Every value it reports, dragging included, goes to the
/// store's thumbnail size (and so to the grid and the settings) at once. A click on a symbol
/// glides the slider to the end it pictures: the smallest or the largest thumbnails. Main
/// thread only.
class ThumbnailSizeTool final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinimum = 120;
    static constexpr double kMaximum = 420;

    explicit ThumbnailSizeTool(library::LibraryStore& store, QWidget* parent = nullptr);
    controls::QuietSlider& slider() { return *m_slider; }

private:
    library::LibraryStore& m_store;
    controls::QuietSlider* m_slider = nullptr;
};

} // namespace browser

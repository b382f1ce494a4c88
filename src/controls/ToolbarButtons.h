#pragma once

#include "controls/FlatButton.h"
#include "library/LibraryStore.h"

#include <cstdint>
#include <functional>

namespace library {
template <typename Value>
class LibrarySlice;
}

namespace controls {

class BoltIcon;
class CopyIcon;
class PasteIcon;

/// A quiet toolbar button that shows an animated icon instead of a symbol; its title is its
/// accessible name. The hover wash fills the button. Main thread only.
class IconToolbarButton : public ToolbarQuietButton {
    Q_OBJECT
public:
    QSize sizeHint() const override;
    /// Around the whole button, as its wash: it has no label of its own to ring.
    QPainterPath focusRingOutline() const override;

protected:
    IconToolbarButton(const QString& title, QWidget* parent);
    /// Places `icon` in the button's middle; called once by the subclass.
    void host(QWidget* icon);
    void paintEvent(QPaintEvent* event) override;
};

/// The Export button of the window toolbar and the editor's tool row: a filled `BoltIcon` in
/// `exportTint`. A press strikes the bolt, then runs `action` (the container's export request);
/// each change of the export targets to a non-empty set flickers it. The container sets the
/// tooltip and the enabled state. Main thread only; the slice outlives the button.
class ExportToolbarButton final : public IconToolbarButton {
    Q_OBJECT
public:
    ExportToolbarButton(library::LibrarySlice<library::PathSet>& targets, std::function<void()> action,
                        QWidget* parent = nullptr);

    BoltIcon& icon() { return *m_icon; }
    int strikes() const { return m_strikes; }
    int flickers() const { return m_flickers; }

private:
    BoltIcon* m_icon = nullptr;
    int m_strikes = 0;
    int m_flickers = 0;
};

/// "Copy Adjustments": runs the library's copy command; its `CopyIcon` plays for every change of
/// the library's copy counter, whoever copied. Main thread only; store and slice outlive it.
class CopyToolbarButton final : public IconToolbarButton {
    Q_OBJECT
public:
    CopyToolbarButton(library::LibraryStore& lib, library::LibrarySlice<std::int64_t>& copies,
                      QWidget* parent = nullptr);

    CopyIcon& icon() { return *m_icon; }

private:
    CopyIcon* m_icon = nullptr;
};

/// "Paste Adjustments": pastes the library's clipboard onto its targets; its `PasteIcon` plays
/// for every change of the library's paste counter. Main thread only; store and slice outlive it.
class PasteToolbarButton final : public IconToolbarButton {
    Q_OBJECT
public:
    PasteToolbarButton(library::LibraryStore& lib, library::LibrarySlice<std::int64_t>& pastes,
                       QWidget* parent = nullptr);

    PasteIcon& icon() { return *m_icon; }

private:
    PasteIcon* m_icon = nullptr;
};

} // namespace controls
